#pragma once

#include <string_view>
#include <system_error>

namespace widgetkit {

// Where the host's commands write: their result, and messages for the person at the terminal.
class HostOutput {
  public:
    HostOutput() = default;
    HostOutput(const HostOutput&) = delete;
    HostOutput& operator=(const HostOutput&) = delete;
    virtual ~HostOutput() = default;

    // The system's reason when the text could not be written whole; no error when it was.
    virtual std::error_code write(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;
};

// The process's standard output and standard error.
class StandardHostOutput final : public HostOutput {
  public:
    std::error_code write(std::string_view text) override;
    void error(std::string_view text) override;
};

}  // namespace widgetkit
