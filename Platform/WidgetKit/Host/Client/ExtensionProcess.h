#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/FileDescriptor.h"
#include "WidgetKit/Host/Client/ExtensionLog.h"
#include "WidgetKit/Host/Client/ExtensionSession.h"

namespace widgetkit {

// How long the host waits for one reply before it gives the extension up: far beyond any real
// request (a render takes a fraction of a second), short enough that a hung extension is noticed.
inline constexpr int kReplyTimeoutMilliseconds = 30'000;

// The program a host starts as its extension, opened once: the executable and the folder of its
// modules. A package upgrade that renames new files over them while the host runs leaves these the
// files the host started from, so every later extension is still the same program, confined the same.
class ExtensionProgram {
  public:
    // This executable and the module folder it loads from (Foundation's openedModuleFolder).
    static std::shared_ptr<const ExtensionProgram> thisExecutable();
    // Another executable and the module folder beside it, opened now (tests name another extension).
    static std::shared_ptr<const ExtensionProgram> named(const std::string& executable);

    ExtensionProgram(foundation::FileDescriptor executable, foundation::FileDescriptor moduleFolder,
                     std::string name);

    // O_PATH descriptors; the module folder's is invalid when there is none.
    [[nodiscard]] int executable() const { return executable_.get(); }
    [[nodiscard]] int moduleFolder() const { return moduleFolder_.get(); }
    // The executable as the user named it, for messages.
    [[nodiscard]] const std::string& name() const { return name_; }

  private:
    foundation::FileDescriptor executable_;
    foundation::FileDescriptor moduleFolder_;
    std::string name_;
};

// A session with `program` started as the extension: a child process in a session and process group
// of its own, with one end of a socket pair on descriptor 3, the module folder on descriptor 4,
// standard input and output on /dev/null, standard error a pipe the host relays to `log` (see
// ExtensionLog.h), and the host's environment. The child confines itself before it reads anything;
// it dies with the thread that started it, and its whole process group ends with the session. A child
// that cannot be started, dies, hangs or breaks the protocol fails the request (and every later one);
// the host itself is never harmed.
std::unique_ptr<ExtensionSession> startChildExtension(const ExtensionProgram& program,
                                                      const std::string& programName, bool requireSandbox,
                                                      ExtensionLogSink log);

// The same for the executable at a path, its messages relayed to this process's standard error.
std::unique_ptr<ExtensionSession> startChildExtension(const std::string& programName, bool requireSandbox,
                                                      const std::string& executable = "/proc/self/exe");

}  // namespace widgetkit
