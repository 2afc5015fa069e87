#pragma once

// What a host command writes, collected in memory, for tests that run commands in-process.

#include <string>
#include <string_view>
#include <system_error>

#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/HostOutput.h"

namespace host_test {

// Collects the output and the messages; can refuse the output like a full disk.
class RecordingHostOutput final : public widgetkit::HostOutput {
  public:
    explicit RecordingHostOutput(bool writable = true) : writable_(writable) {}

    std::error_code write(std::string_view text) override {
        if (!writable_) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        out += text;
        return {};
    }
    void error(std::string_view text) override { err += text; }

    std::string out;
    std::string err;

  private:
    bool writable_;
};

// A command's status with what it wrote.
struct CommandOutcome {
    widgetkit::HostStatus status;
    std::string out;
    std::string err;
};

}  // namespace host_test
