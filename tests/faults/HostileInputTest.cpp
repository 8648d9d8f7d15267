// SPDX-License-Identifier: GPL-3.0-or-later
// vyrncal against what an attacker or an unlucky user hands it: pipes, FIFOs,
// files without a field, endless devices, state folders others may change,
// links planted where the program saves, full disks and writers racing for
// one device. Each row runs the command as a user would, through a shell.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "StateHome.h"
#include "VyrnCalibration/ThrottleDescription.h"
#include "calfile/TestSupport.h"
#include "cli/CommandLineLink.h"
#include "cli/DeviceCommands.h"
#include "device/Backup.h"
#include "device/GuardedWrite.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/SimulatedEeprom.h"
#include "simdevice/ThrottleModel.h"

namespace {

namespace fs = std::filesystem;

// A hang fails the row instead of holding the run up.
constexpr auto kRowLimit = std::chrono::seconds(30);
// The throttle keeps Center_Area high byte first at these addresses.
constexpr std::size_t kCenterArea = 58;

struct ShellResult {
    int exitCode = -1;   // -1: killed at the limit, or ended by a signal
    std::string output;  // standard output and error as they came
};

// Runs script with sh in folder, with $VYRNCAL naming the program and the
// state folder in the folder; its whole process group is killed at the limit.
ShellResult RunShell(const fs::path& folder, const std::string& script) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[0]);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        setenv("VYRNCAL", VYRNCAL_PATH, 1);
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    ShellResult result;
    const auto deadline = std::chrono::steady_clock::now() + kRowLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
            kill(-pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t count = read(ends[0], chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        result.output.append(chunk, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // What the script started in the background must not outlive the row.
    kill(-pid, SIGKILL);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

// A test's folder: the state folder below it, a dump of the erased simulated
// throttle, and the same with Center_Area set.
struct Scene {
    TempFolder folder;
    fs::path state = folder.Path() / "state" / "vyrn-calibration";
    fs::path eeprom = state / "simulated" / "throttle.eeprom";
    fs::path backups = state / "backups";
    bool bCannotArrange = false;  // this machine does not let the row be made

    std::string Eeprom() const { return ReadFileBytes(eeprom); }
    unsigned CenterAreaOf(std::string_view bytes) const {
        return static_cast<unsigned char>(bytes[kCenterArea]) << 8 |
               static_cast<unsigned char>(bytes[kCenterArea + 1]);
    }
    unsigned DeviceCenterArea() const { return CenterAreaOf(Eeprom()); }
};

// The dump of the erased throttle with Center_Area set to value.
std::string DumpWithCenterArea(Scene& scene, unsigned value) {
    const std::string dump = ReadFileBytes(scene.folder.File("erased.txt"));
    const std::size_t at = dump.find("Center_Area");
    const std::size_t end = dump.find(';', at);
    char line[64];
    std::snprintf(line, sizeof line, "Center_Area = 0x%04X", value);
    return dump.substr(0, at) + line + dump.substr(end);
}

struct HostileCase {
    const char* name;
    std::function<void(Scene&)> arrange;
    std::string script;
    int exitCode;
    const char* says;  // in the output; empty: anything
    std::function<void(Scene&)> check;
};

const std::vector<HostileCase>& Cases() {
    static const std::vector<HostileCase> cases = {
        {"restore from a pipe",
         {},
         "cat center.txt | $VYRNCAL restore throttle /dev/stdin --simulate",
         0,
         "Restored",
         [](Scene& s) { EXPECT_EQ(s.DeviceCenterArea(), 0x1234u); }},
        {"verify from a pipe",
         {},
         "$VYRNCAL restore throttle center.txt --simulate >/dev/null && "
         "cat center.txt | $VYRNCAL verify throttle /dev/stdin --simulate",
         0,
         "holds the",
         {}},
        {"restore of an empty file",
         [](Scene& s) { WriteFileBytes(s.folder.File("empty.txt"), ""); },
         "$VYRNCAL restore throttle empty.txt --simulate", 1, "sets no field",
         [](Scene& s) { EXPECT_EQ(s.Eeprom(), std::string(256, '\xFF')); }},
        {"restore of only unknown keys",
         [](Scene& s) { WriteFileBytes(s.folder.File("unknown.txt"), "Colour = 3;\r\n"); },
         "$VYRNCAL restore throttle unknown.txt --simulate", 1, "sets no field",
         [](Scene& s) { EXPECT_EQ(s.Eeprom(), std::string(256, '\xFF')); }},
        {"restore of /dev/zero",
         {},
         "$VYRNCAL restore throttle /dev/zero --simulate",
         1,
         "File too large",
         {}},
        {"verify of /dev/zero",
         {},
         "$VYRNCAL verify throttle /dev/zero --simulate",
         1,
         "File too large",
         {}},
        {"restore from a FIFO",
         [](Scene& s) { ASSERT_EQ(mkfifo(s.folder.File("fifo.txt").c_str(), 0600), 0); },
         "cat center.txt > fifo.txt & $VYRNCAL restore throttle fifo.txt --simulate", 0, "Restored",
         [](Scene& s) { EXPECT_EQ(s.DeviceCenterArea(), 0x1234u); }},
        {"a FIFO among the backups",
         [](Scene& s) {
             fs::create_directories(s.backups);
             ASSERT_EQ(mkfifo((s.backups / "throttle-fifo.txt").c_str(), 0600), 0);
         },
         "$VYRNCAL backups",
         0,
         "",
         {}},
        {"a FIFO as the simulated EEPROM",
         [](Scene& s) {
             fs::remove(s.eeprom);
             ASSERT_EQ(mkfifo(s.eeprom.c_str(), 0600), 0);
         },
         "$VYRNCAL dump throttle out.txt --simulate",
         1,
         "not a simulated EEPROM",
         {}},
        {"a state folder open to all", [](Scene& s) { chmod(s.state.c_str(), 0777); },
         "$VYRNCAL restore throttle center.txt --simulate", 1, "chmod go-w",
         [](Scene& s) { EXPECT_EQ(s.Eeprom(), std::string(256, '\xFF')); }},
        {"a backups folder of another user",
         [](Scene& s) {
             fs::create_directories(s.backups);
             // Only a privileged user can give a folder away.
             s.bCannotArrange = chown(s.backups.c_str(), 65534, 65534) != 0;
         },
         "$VYRNCAL restore throttle center.txt --simulate", 1, "belongs to another user",
         [](Scene& s) { EXPECT_EQ(s.Eeprom(), std::string(256, '\xFF')); }},
        // The shell's process number is the program's after exec: the link
        // sits where a backup named after it would first be saved.
        {"a link planted for the backup's temporary file",
         [](Scene& s) {
             fs::create_directories(s.backups / "simulated");
             WriteFileBytes(s.folder.File("victim.txt"), "the user's own file");
         },
         "ln -s ../../../../victim.txt "
         "state/vyrn-calibration/backups/simulated/.partial-$$-throttle.txt; "
         "exec $VYRNCAL restore throttle center.txt --simulate",
         0, "Restored",
         [](Scene& s) {
             EXPECT_EQ(ReadFileBytes(s.folder.File("victim.txt")), "the user's own file");
             EXPECT_EQ(ListBackups((s.backups / "simulated").string()).size(), 1u);
         }},
        {"a link planted as the simulated EEPROM",
         [](Scene& s) {
             WriteFileBytes(s.folder.File("victim.bin"), std::string(256, 'v'));
             fs::remove(s.eeprom);
             fs::create_symlink(s.folder.File("victim.bin"), s.eeprom);
         },
         "$VYRNCAL restore throttle center.txt --simulate", 1, "not a simulated EEPROM",
         [](Scene& s) {
             EXPECT_EQ(ReadFileBytes(s.folder.File("victim.bin")), std::string(256, 'v'));
         }},
        {"a full disk under the recording",
         {},
         "$VYRNCAL restore throttle center.txt --simulate --record /dev/full",
         4,
         "the command itself was done",
         [](Scene& s) { EXPECT_EQ(s.DeviceCenterArea(), 0x1234u); }},
        {"a backup with CR LF line ends",
         [](Scene& s) { WriteFileBytes(s.eeprom, ReadFileBytes(s.folder.File("center.eeprom"))); },
         "$VYRNCAL restore throttle erased.txt --simulate >/dev/null && "
         "sed 's/$/\\r/' state/vyrn-calibration/backups/simulated/*.txt > crlf.txt && "
         "$VYRNCAL restore throttle crlf.txt --simulate",
         0, "Restored",
         [](Scene& s) { EXPECT_EQ(s.Eeprom(), ReadFileBytes(s.folder.File("center.eeprom"))); }},
        {"twenty writers at once",
         [](Scene& s) {
             for (unsigned i = 1; i <= 20; ++i) {
                 WriteFileBytes(s.folder.File("r" + std::to_string(i) + ".txt"),
                                DumpWithCenterArea(s, 0x100 + i));
             }
         },
         "for i in $(seq 1 20); do ($VYRNCAL restore throttle r$i.txt --simulate; "
         "echo $? > rc$i) >/dev/null 2>&1 & done; wait",
         0, "",
         [](Scene& s) {
             // Every calibration that was on the device and replaced is in a
             // backup, once; the last one written is on the device.
             std::multiset<unsigned> replaced;
             for (const BackupListing& backup : ListBackups((s.backups / "simulated").string())) {
                 replaced.insert(s.CenterAreaOf(
                     std::string(backup.header.bytes.begin(), backup.header.bytes.end())));
             }
             std::multiset<unsigned> written;
             for (unsigned i = 1; i <= 20; ++i) {
                 const std::string status = ReadFileBytes(s.folder.File("rc" + std::to_string(i)));
                 EXPECT_TRUE(status == "0\n" || status == "1\n") << status;
                 if (status == "0\n") {
                     written.insert(0x100 + i);
                 }
             }
             ASSERT_FALSE(written.empty());
             std::multiset<unsigned> expected = written;
             expected.insert(0xFFFF);  // what the device held before
             expected.erase(expected.find(s.DeviceCenterArea()));
             EXPECT_EQ(replaced, expected);
         }},
    };
    return cases;
}

// Catches each way in which a hostile input or neighbour made vyrncal write
// zeros, hang, crash, use a state folder others may change, write through a
// planted link, report a failed save or an incomplete recording as success,
// lose the byte block of a CR LF backup, or let two writers interleave.
TEST(HostileInputTest, EachCaseEndsInARefusalOrACorrectResult) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Scene scene;
        // The simulated throttle comes erased; its dump is the base of the rows.
        const ShellResult dumped =
            RunShell(scene.folder.Path(), "$VYRNCAL dump throttle erased.txt --simulate");
        ASSERT_EQ(dumped.exitCode, 0) << dumped.output;
        WriteFileBytes(scene.folder.File("center.txt"), DumpWithCenterArea(scene, 0x1234));
        std::string center = scene.Eeprom();
        center[kCenterArea] = '\x12';
        center[kCenterArea + 1] = '\x34';
        WriteFileBytes(scene.folder.File("center.eeprom"), center);
        if (c.arrange) {
            c.arrange(scene);
        }
        if (scene.bCannotArrange) {
            std::printf("note: %s cannot be made on this machine\n", c.name);
            continue;
        }
        const ShellResult result = RunShell(scene.folder.Path(), c.script);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
        if (c.check) {
            c.check(scene);
        }
        chmod(scene.state.c_str(), 0700);
    }
}

// Catches a write reported as done though the simulated EEPROM's file could
// not be saved (the disk full): what the device keeps is what its file holds.
TEST(HostileInputTest, AFailedSaveOfTheSimulatedEepromIsAFailedWrite) {
    TempFolder folder;
    const ScopedStateHome stateHome(folder.Path());
    const int result = RunInChild([] {
        std::string reason;
        const auto model = MakeKeptSimulatedDevice<ThrottleModel>(reason);
        if (!model) {
            return 3;
        }
        SimHidBackend backend;
        backend.Attach(model);
        ThrottleDescription description;
        CommandLineLink link(backend, description.VendorProductWord());
        if (!ConnectToDevice(link, description)) {
            return 4;
        }
        // Every file write from here on fails as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1, 1};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<uint8_t> bytes(description.WriteArea().count, 0x5A);
        const GuardedWriteOutcome outcome =
            WriteCalibrationGuarded(link, {description, description.WriteArea().first, bytes,
                                           "test", 0, [](const std::string&) { return true; }});
        return outcome.Succeeded() ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << "a write whose save failed was reported as done";
}

}  // namespace
