#include "Foundation/ReadExactly.h"

#include <cerrno>

#include <unistd.h>

namespace foundation {

bool readExactly(int descriptor, std::size_t length, std::string& into) {
    into.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(descriptor, into.data() + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace foundation
