#include "UI/RenderOutput.h"

#include "Foundation/FileIO.h"
#include "Foundation/WriteAll.h"

namespace ui {

ByteSink fileDescriptorSink(int fd) {
    return [fd](std::span<const unsigned char> bytes) { return fd >= 0 && !foundation::writeAll(fd, bytes); };
}

bool writeFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const ByteSink&)>& produce) {
    return foundation::writeAtomically(path, produce);
}

}  // namespace ui
