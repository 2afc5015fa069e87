// The built host, run as a throwaway user: its extension confines itself before the first request, so it
// reads widget.json through the read-only exception and nothing else, and renders exactly as it does
// unconfined. A kernel without Landlock is stood in for by a seccomp filter that answers the Landlock
// calls with ENOSYS, as such a kernel does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Support/ThrowawayUser.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "WidgetKit/Sandbox/Landlock.h"

namespace {

namespace fs = std::filesystem;
using vexla::WidgetSnapshot;

const std::string kBinary = VEXLA_WIDGET_BINARY;
// The score 87 is what the tests search for in the host's output to tell whether this data was
// read.
const std::string kValid =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":87,"issueCount":2,"safeJunk":6380000000,)"
    R"("diskTotal":994660000000,"diskFree":312400000000})";

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
// Zero marks an architecture without a filter, and SetUp skips the tests on it.
constexpr std::uint32_t kAuditArch = 0;
#endif

// Runs in the child just before exec: from then on the Landlock calls fail with ENOSYS.
void withoutLandlock() {
    // Reads as a small program. If the architecture matches, skip one instruction to load the call
    // number; if not, allow. If that number is landlock_create_ruleset, return ENOSYS; if not,
    // skip one and allow. Matching this one call is enough, because both asking for the ABI level
    // and starting a ruleset go through it.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_create_ruleset, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The length is a count of instructions, 7 here, and not a size in bytes.
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The order is required: without no-new-privileges an ordinary user may not install a filter.
    // The filter then stays in place across exec.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        // Ends the child before exec, so the host cannot run with Landlock still available and
        // give a misleading result.
        _exit(126);
    }
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prepares what the host needs to run as another user. Tests write widget.json themselves, then
// call ownHome before starting the host.
class SandboxHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!landlock_)
            GTEST_SKIP() << "Landlock is not available on this kernel; the host cannot confine itself";
        if (kAuditArch == 0) GTEST_SKIP() << "no seccomp stand-in for this architecture";
        if (!user_.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
        binary_ = user_.install(kBinary);
        file_ = WidgetSnapshot::file(user_.home());
        fs::create_directories(file_.parent_path());
        outside_ = user_.scratch() / "outside.json";
        std::ofstream(outside_) << kValid;
        // Readable by everyone, so file permissions do not stand in the throwaway user's way and a
        // refusal has to come from the sandbox.
        fs::permissions(outside_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        out_ = user_.scratch() / "out";
        fs::create_directories(out_);
        // The folder was made by root, so without this the host could not write its pictures
        // there.
        if (chown(out_.c_str(), user_.uid(), user_.gid()) != 0) FAIL() << "chown";
    }

    // Starts the host with its own path as the first argument. It runs inside out_, so a plain
    // name after --out lands there. Setting confinable to false installs the filter that hides
    // Landlock before the host starts.
    hardening::ChildResult host(std::vector<std::string> arguments, bool confinable = true) const {
        arguments.insert(arguments.begin(), binary_.string());
        hardening::ProgramOptions options;
        options.workingDirectory = out_.string();
        if (!confinable) options.beforeExec = withoutLandlock;
        return user_.run(arguments, options);
    }

    // The built host adds a seccomp filter to Landlock, hence the suffix: "landlock-abi-4+seccomp"
    // at level 4.
    std::string expectedStatus() const {
        return "landlock-abi-" + std::to_string(std::min(*landlock_, widgetkit::landlock::kHighestKnownABI)) +
               "+seccomp";
    }

    const std::optional<int> landlock_ = widgetkit::landlock::kernelABI();
    const hardening::ThrowawayUser user_;
    fs::path binary_, file_, outside_, out_;
};

// The third case is the control: with Landlock hidden the same link is followed and 87 appears, so
// in the second case it is Landlock that keeps it out.
TEST_F(SandboxHostTest, ReadsThroughTheExceptionOnly) {
    const struct {
        const char* why;
        bool symlinkOutside;  // widget.json is a link to a readable file outside the exception
        bool confinable;
        bool shown;
    } cases[] = {
        {"the file in the exception folder, confined", false, true, true},
        {"a link to a file outside, confined", true, true, false},
        {"a link to a file outside, no Landlock", true, false, true},
    };
    for (const auto& c : cases) {
        // Removes a link from an earlier case, not its target. Without this, writing the file
        // could go through the link into outside.json.
        fs::remove(file_);
        if (c.symlinkOutside) {
            fs::create_symlink(outside_, file_);
        } else {
            std::ofstream(file_) << kValid;
        }
        user_.ownHome();
        const auto run = host({"snapshot"}, c.confinable);
        // Success is expected even when nothing may be shown: an unreachable file counts as no
        // data, not as an error.
        EXPECT_TRUE(run.exitedWith(0)) << c.why << ": " << run.err;
        EXPECT_EQ(run.out.find("\"healthScore\":87") != std::string::npos, c.shown)
            << c.why << ": " << run.out;
        const auto described = host({"describe"}, c.confinable);
        // Without Landlock the status shrinks to "seccomp", which shows that the filter took
        // effect and that the host reports the weaker state.
        EXPECT_NE(described.out.find("\"sandbox\":\"" + (c.confinable ? expectedStatus() : "seccomp") + "\""),
                  std::string::npos)
            << c.why << ": " << described.out;
    }
}

// The same missing Landlock is tolerated by default and fatal with --require-sandbox.
TEST_F(SandboxHostTest, WithoutLandlockOneLineOnStandardErrorAndRequireSandboxFails) {
    std::ofstream(file_) << kValid;
    user_.ownHome();
    const auto plain = host({"snapshot"}, false);
    EXPECT_TRUE(plain.exitedWith(0)) << plain.err;
    EXPECT_NE(plain.out.find("\"healthScore\":87"), std::string::npos) << plain.out;
    // Counts line ends, so a second message, or one spread over two lines, fails.
    EXPECT_EQ(std::count(plain.err.begin(), plain.err.end(), '\n'), 1) << plain.err;
    EXPECT_NE(plain.err.find("sandbox not in force"), std::string::npos) << plain.err;

    const auto required = host({"--require-sandbox", "snapshot"}, false);
    EXPECT_TRUE(required.exitedWith(1)) << required.err;
    // Nothing may be printed before the refusal, or a caller could take partial output for an
    // answer.
    EXPECT_EQ(required.out, "");

    // The flag comes after the command this time, so both positions are covered. A sandbox in
    // force leaves standard error empty.
    const auto confined = host({"timeline", "--require-sandbox"});
    EXPECT_TRUE(confined.exitedWith(0)) << confined.err;
    EXPECT_EQ(confined.err, "");
}

// Draws the same snapshot with and without Landlock and compares the bytes. A font that the
// sandbox blocked would change the picture or the layout.
TEST_F(SandboxHostTest, RendersConfinedExactlyAsUnconfined) {
    std::ofstream(file_) << kValid;
    user_.ownHome();
    for (const char* family : {"small", "medium"}) {
        const std::string confinedName = std::string("confined-") + family + ".png";
        const std::string freeName = std::string("free-") + family + ".png";
        // The data comes from outside_, which is not reachable through a link in the exception
        // folder, so the confined run can show 87 only if naming it with --snapshot opens it. The
        // layout goes to standard output, to be compared below.
        const auto confined = host({"render", "--family", family, "--snapshot", outside_.string(), "--out",
                                    confinedName, "--layout", "-", "--require-sandbox"});
        const auto unconfined = host({"render", "--family", family, "--snapshot", outside_.string(), "--out",
                                      freeName, "--layout", "-"},
                                     false);
        ASSERT_TRUE(confined.exitedWith(0)) << confined.err;
        ASSERT_TRUE(unconfined.exitedWith(0)) << unconfined.err;
        const std::string confinedPNG = readBytes(out_ / confinedName);
        // Guards the comparison that follows, since two missing files would both read as empty and
        // count as equal.
        ASSERT_GT(confinedPNG.size(), 1000u) << family;
        EXPECT_EQ(confinedPNG, readBytes(out_ / freeName))
            << family << ": fonts or data missing when confined";
        EXPECT_EQ(confined.out, unconfined.out) << family << ": the laid-out trees differ";
        // Equal layouts could both lack the data; finding 87 shows that the snapshot was really
        // used.
        EXPECT_NE(confined.out.find("87"), std::string::npos) << confined.out;
    }
    // The host loop, confined, writes both sizes into its output folder and nothing beside it.
    const fs::path loop = out_ / "loop";
    // The test does not create this folder, so the confined host has to manage it. The iterator
    // below throws if it is missing.
    const auto run = host({"run", "--once", "--out-dir", loop.string(), "--require-sandbox"});
    EXPECT_TRUE(run.exitedWith(0)) << run.err;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(loop))
        written.push_back(entry.path().filename().string());
    // A lower limit, so further files are allowed, but whatever is there must not be empty.
    EXPECT_GE(written.size(), 2u) << "both sizes";
    for (const auto& name : written) EXPECT_NE(readBytes(loop / name).size(), 0u) << name;
}

}  // namespace
