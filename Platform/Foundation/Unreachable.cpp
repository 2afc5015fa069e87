#include "Foundation/Unreachable.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace foundation {

void unreachable(const char* what) {
    // write(2) rather than stdio: the process may be in any state, and stdio may hold buffered output.
    constexpr const char kPrefix[] = "internal error: ";
    static_cast<void>(::write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1));
    static_cast<void>(::write(STDERR_FILENO, what, std::strlen(what)));
    static_cast<void>(::write(STDERR_FILENO, "\n", 1));
    std::abort();
}

}  // namespace foundation
