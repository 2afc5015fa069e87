#include "WidgetKit/Sandbox/SystemCallFilter.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The program compiled from the filter's table at build time (Rules/SystemCallFilterRules.h).
extern "C" const sock_filter widgetkit_system_call_filter[];
extern "C" const std::size_t widgetkit_system_call_filter_length;

namespace widgetkit {

bool installSystemCallFilter(std::string* failure) {
    // Without no_new_privs an unprivileged process may not install a filter: a set-user-id program
    // started under it could be misled by its refusals.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) {
        if (failure != nullptr) *failure = std::string("prctl(PR_SET_NO_NEW_PRIVS): ") + std::strerror(errno);
        return false;
    }
    sock_fprog program{};
    program.len = static_cast<unsigned short>(widgetkit_system_call_filter_length);
    // The kernel only reads the program.
    program.filter = const_cast<sock_filter*>(
        widgetkit_system_call_filter);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    // Threads started before this point get the filter too, or it is not installed at all.
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0) {
        if (failure != nullptr) *failure = std::string("seccomp: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace widgetkit
