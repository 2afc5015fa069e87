#pragma once

#include <string>

namespace widgetkit {

// The extension's system-call filter (seccomp, through libseccomp). Everything is allowed but the
// calls that would reach past the file sandbox or grow the kernel's exposure: making sockets of any
// family, io_uring, other processes' memory, mounts and namespaces, the keyring, BPF and performance
// counters, userfaultfd, kernel modules and kexec, and starting programs. Those fail with EPERM.
// Descriptors that are already open (the socket to the host) keep working. A call of any other
// architecture than the native one (i386 through int 0x80, x32 numbers on x86-64) ends the process.
//
// Installs the filter in the calling process, no_new_privs set first. It holds for the rest of the
// process's life, in every thread (those already running are synchronised) and in every child. False,
// with the reason in *failure, when the filter could not be installed; nothing is then in force.
bool installSystemCallFilter(std::string* failure);

}  // namespace widgetkit
