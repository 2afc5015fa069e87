#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace foundation {

// The home-directory field of the user's entry in the user database, or absent when the user has no
// entry or the field is empty. Re-entrant (getpwuid_r with a buffer of our own), so safe to call
// from several threads at once.
std::optional<std::string> homeDirectoryOfUser(uid_t uid);

// The process's home directory as the platform reports it: $HOME when set and not empty, else "/".
std::filesystem::path homeDirectory();

// The real user's home: the user database's entry for the real uid, which a confined process (whose
// $HOME is its container) still finds, else homeDirectory().
std::filesystem::path realHomeDirectory();

}  // namespace foundation
