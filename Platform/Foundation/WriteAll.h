#pragma once

#include <span>
#include <string_view>
#include <system_error>

namespace foundation {

// Writes every byte to the descriptor with write(2), going on after short writes and interruptions
// (EINTR), so a signal or a pipe's partial write never loses output. The errno of the write that
// failed otherwise (EPIPE, EAGAIN on a non-blocking descriptor that is full, ENOSPC, EBADF, ...);
// what went out before it stays written. Empty on success; writing nothing always succeeds.
std::error_code writeAll(int descriptor, std::string_view bytes);
std::error_code writeAll(int descriptor, std::span<const unsigned char> bytes);

}  // namespace foundation
