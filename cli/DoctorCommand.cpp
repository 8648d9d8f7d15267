// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DoctorCommand.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli/DoctorReport.h"
namespace {

namespace fs = std::filesystem;

// Checks, link by link, what a user needs to reach the device: the hidraw driver, the udev rule,
// the attached devices, and for each device its uaccess tag, its open state and the programs
// holding it. Diagnose runs the checks in that order and passes one DoctorReport through them,
// which takes each finding as Ok or as a Problem with advice. The device facts come from a single
// survey taken after the rule check; the tag found for a device is handed on to CheckAccess, whose
// advice depends on it.
constexpr char kReloadRules[] =
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw";

std::string Joined(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined;
}

// The copy udev uses counts only when it gives the tag: an empty file or a
// link to /dev/null of the same name in an earlier folder masks the rule.
void CheckRule(const SystemPlaces& places, DoctorReport& report) {
    // The first folder that has the file decides, as in udev, so the loop returns after one
    // report; only when no folder has it does the search go on to the stray copies.
    for (const std::string& dir : places.ruleDirs) {
        const fs::path rule = fs::path(dir) / kUdevRuleFileName;
        std::error_code ec;
        if (!fs::exists(rule, ec)) {
            continue;
        }
        // A file that cannot be read gives empty text too, and so is reported like one that masks
        // the rule.
        if (ReadText(rule.string()).find("uaccess") == std::string::npos) {
            report.Problem("udev rule: " + rule.string() +
                               " is the copy udev uses, and it gives no uaccess tag",
                           {"It hides the tools' rule of that name in the folders after it: "
                            "remove it, then:",
                            kReloadRules});
        } else {
            report.Ok("udev rule: " + rule.string());
        }
        return;
    }
    std::vector<std::string> strays;
    for (const std::string& dir : places.strayRuleDirs) {
        std::error_code ec;
        if (fs::exists(fs::path(dir) / kUdevRuleFileName, ec)) {
            strays.push_back(dir);
        }
    }
    const std::string what = "udev rule: " + std::string(kUdevRuleFileName) +
                             " is in none of the folders udev reads (" + Joined(places.ruleDirs) +
                             ")";
    if (strays.empty()) {
        report.Problem(what, {"Install the package, or after a build from source:",
                              "sudo cmake --install build", "then: " + std::string(kReloadRules)});
        return;
    }
    const std::string copy = (fs::path(strays.front()) / kUdevRuleFileName).string();
    report.Problem(what + "; a copy lies in " + Joined(strays) + ", which udev does not read",
                   {"Copy it where udev reads it:", "sudo cp " + copy + " /etc/udev/rules.d/",
                    "then: " + std::string(kReloadRules)});
}

// udev keeps a device's tags in its database file c<major>:<minor>, as
// G: lines (and as Q: lines for the tags it still holds).
enum class TagState { Tagged, Untagged, NoRecord };

TagState UaccessTag(const SystemPlaces& places, const SurveyedDevice& device) {
    std::string number =
        ReadText((fs::path(places.sysfsClassDir) / device.sysName / "dev").string());
    // sysfs ends the number with a newline: "240:3\n" becomes "240:3", and the record's name
    // c240:3.
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    std::error_code ec;
    const fs::path record = fs::path(places.udevDataDir) / ("c" + number);
    // Without a number the name would be a bare "c", so an unreadable dev file counts as no
    // record.
    if (number.empty() || !fs::exists(record, ec)) {
        return TagState::NoRecord;
    }
    for (const std::string_view line : TextLines(ReadText(record.string()))) {
        if (line == "G:uaccess" || line == "Q:uaccess") {
            return TagState::Tagged;
        }
    }
    return TagState::Untagged;
}

// Programs with the node open: their /proc/<pid>/fd links name it. Those of
// other users cannot be looked at without root; hidden counts them.
std::vector<std::string> Holders(const SystemPlaces& places, const SystemFacts& facts,
                                 const std::string& node, bool& hidden) {
    std::vector<std::string> holders;
    std::error_code ec;
    for (const fs::directory_entry& process : fs::directory_iterator(places.procDir, ec)) {
        const std::string name = process.path().filename().string();
        int pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // Only names that are a number throughout are taken for processes: "self" fails to parse,
        // "12ab" stops before its end. Our own process is left out as well.
        if (error != std::errc{} || end != name.data() + name.size() || pid == facts.pid) {
            continue;
        }
        std::error_code fdError;
        fs::directory_iterator fds(process.path() / "fd", fdError);
        if (fdError) {
            // Only a refusal sets hidden; a process that ended since the listing gives another
            // error and is simply passed over. The flag is never cleared here, so the caller has
            // to start it as false.
            hidden = hidden || fdError.value() == EACCES;
            continue;
        }
        for (const fs::directory_entry& fd : fds) {
            std::error_code linkError;
            // A link that cannot be read gives an empty path, which does not match the node.
            if (fs::read_symlink(fd.path(), linkError) == node) {
                std::string command = ReadText((process.path() / "comm").string());
                if (!command.empty() && command.back() == '\n') {
                    command.pop_back();
                }
                holders.push_back(PrintableText(command) + " (pid " + name + ")");
                // One entry per process, however many descriptors it has on the node.
                break;
            }
        }
    }
    // A directory listing promises no order; sorting by text keeps the report steady between runs.
    std::sort(holders.begin(), holders.end());
    return holders;
}

// Both can be set at once, as SessionsOf goes through all the user's sessions; CheckAccess then
// lets the local seat decide.
struct Sessions {
    std::string localSeat;  // of a session at the computer; empty when none
    bool bRemote = false;
};

Sessions SessionsOf(const SystemPlaces& places, unsigned uid) {
    Sessions sessions;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(places.sessionsDir, ec)) {
        const std::string text = ReadText(entry.path().string());
        // A closing session is one the user has left while processes of it linger, so it must not
        // count as a login.
        if (KeyValue(text, "UID") != std::to_string(uid) || KeyValue(text, "STATE") == "closing") {
            continue;
        }
        const std::string seat = KeyValue(text, "SEAT");
        // A session with no seat counts as remote even without REMOTE=1, since a local one needs a
        // seat.
        if (!seat.empty() && KeyValue(text, "REMOTE") != "1") {
            sessions.localSeat = seat;
        } else {
            sessions.bRemote = true;
        }
    }
    return sessions;
}

void CheckAccess(const SystemPlaces& places, const SystemFacts& facts, const SurveyedDevice& device,
                 TagState tag, DoctorReport& report) {
    const std::string& node = device.node;
    // Only the two refusals of permission leave the switch by break and go on to the login
    // sessions; the other cases report and return, as a login would not change them.
    switch (device.openError) {
        case 0:
            report.Ok(node + ": this user can read and write it");
            return;
        case EACCES:
        case EPERM:
            break;
        case EBUSY:
            report.Problem(node + ": busy: another program holds the device",
                           {"Close that program."});
            return;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            report.Problem(node + ": gone: the device was unplugged or reset",
                           {"Plug it in again."});
            return;
        default:
            report.Problem(node + ": cannot be opened: " + OpenProblem(device.openError), {});
            return;
    }
    const std::string what = node + ": this user may not read and write it";
    const Sessions sessions = SessionsOf(places, facts.uid);
    // With the tag present, a new login is the advice; without it, logging in again would not
    // help, so the advice points back to the tag's own problem.
    if (!sessions.localSeat.empty()) {
        report.Problem(
            what + "; you are logged in at the computer (" + sessions.localSeat + ")",
            {tag == TagState::Tagged
                 ? "Log out and in again at the computer: the right comes with the login."
                 : "The uaccess tag has to reach the device first (see above)."});
    } else if (sessions.bRemote) {
        report.Problem(what + "; you are logged in only remotely",
                       {"The uaccess tag gives the device to the user logged in at the computer:",
                        "run the tools from a login there."});
    } else {
        report.Problem(what + "; logind knows no login session of yours",
                       {"Log in at the computer and run the tools there."});
    }
}

}  // namespace

int Diagnose(const SystemPlaces& places, const SystemFacts& facts, std::FILE* out) {
    DoctorReport report(out);
    std::error_code ec;
    // A missing driver does not end the run: the rule is checked all the same, so one report shows
    // both problems.
    if (fs::is_directory(places.sysfsClassDir, ec)) {
        report.Ok("hidraw driver: " + places.sysfsClassDir + " is there");
    } else {
        report.Problem("hidraw driver: " + places.sysfsClassDir + " is missing",
                       {"Load the driver: sudo modprobe hidraw"});
    }
    CheckRule(places, report);

    const std::vector<SurveyedDevice> devices = SurveyDevices(places, facts);
    if (devices.empty()) {
        report.Problem("no throttle or joystick is attached",
                       {"Plug it in. When the computer sees it, lsusb lists the throttle",
                        "as 5e1c:7b31, the joystick as 5e1c:7b32."});
        return kExitFailed;
    }
    // The exit status follows whether the devices can be used now: one that opens and has no known
    // holder counts as usable even when its tag is missing, though that problem is still reported.
    bool bAllUsable = true;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const SurveyedDevice& device = devices[i];
        ReportDeviceFound(device, report);

        const TagState tag = UaccessTag(places, device);
        if (tag == TagState::Tagged) {
            report.Ok(device.node + ": udev gave it the uaccess tag");
        } else if (tag == TagState::Untagged) {
            report.Problem(device.node + ": no uaccess tag: the udev rule has not reached it",
                           {kReloadRules, "or unplug the device and plug it in again."});
        } else {
            report.Problem(device.node + ": udev has no record of it",
                           {"udev may not run here (a container?); without it no rule applies."});
        }

        // Has to follow the tag's report, because its advice may say "see above".
        CheckAccess(places, facts, device, tag, report);

        bool bHidden = false;
        const std::vector<std::string> holders = Holders(places, facts, device.node, bHidden);
        if (holders.empty()) {
            // When some processes could not be looked at, the statement is narrowed to this user's
            // programs.
            report.Ok(device.node + ": no other program " + (bHidden ? "of this user " : "") +
                      "holds it open");
        } else {
            report.Problem(
                device.node + ": held open by " + Joined(holders),
                {"Close it before a calibration: the device answers every program",
                 "that has it open, and what that one sends would mix with the tool's."});
        }
        bAllUsable = bAllUsable && device.openError == 0 && holders.empty();
        ReportSecondOfItsKind(devices, i, report);
    }
    return bAllUsable ? kExitDone : kExitFailed;
}

int RunDoctor(const ParsedCommand&) {
    // The empty root stands for the running system, which also adds the folders beside the program
    // and in HOME to the search for stray copies.
    return Diagnose(SystemPlaces::Under(""), SystemFacts::OfThisProcess(), stdout);
}
