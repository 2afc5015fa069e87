#include "Foundation/Unreachable.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "Foundation/WriteAll.h"

namespace foundation {

void unreachable(const char* what) {
    // write(2) rather than stdio: the process may be in any state, and stdio may hold buffered output.
    // A failed write has nowhere else to be told: the process ends either way.
    for (const std::string_view part :
         {std::string_view("internal error: "), std::string_view(what), std::string_view("\n")}) {
        if (foundation::writeAll(STDERR_FILENO, part)) break;
    }
    std::abort();
}

}  // namespace foundation
