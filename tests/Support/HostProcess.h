#pragma once

// What the end-to-end tests of the host share: the environment the built binary runs with, and
// reading back the files it wrote.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace host_process {

// In sanitizer builds the leak check is off in the child: fontconfig's caches are never freed, and
// the confined process could not read a suppressions file anyway.
inline std::vector<std::string> hostEnvironment() {
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
    if (const char* value = std::getenv("UBSAN_OPTIONS")) {
        environment.push_back(std::string("UBSAN_OPTIONS=") + value);
    }
    return environment;
}

inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace host_process
