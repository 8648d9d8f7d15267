// SPDX-License-Identifier: GPL-3.0-or-later
// vyrncal: the calibration tools' work on files and devices, from the command
// line, on the same code the tools run. Output is meant for people and scripts
// alike.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CheckCommand.h"
#include "cli/CommandDocs.h"
#include "cli/CommandLine.h"
#include "cli/DeviceCommands.h"
#include "cli/Devices.h"
#include "cli/DoctorCommand.h"
#include "cli/FileCommands.h"
#include "cli/ListCommand.h"
#include "cli/SafetyCommands.h"
#include "cli/WatchCommand.h"
#ifdef _WIN32
#include "cli/WindowsProcess.h"
#endif

namespace {

// The devices' areas as the help texts name them, from their profiles:
// "throttle: EEPROM 18 to 62; joystick: 110 to 127", or with bBytes
// "throttle: 63 bytes from address 0; ...".
std::string Areas(EepromArea DeviceProfile::*area, bool bBytes = false) {
    std::string text;
    for (const DeviceProfile* profile : kDeviceProfiles) {
        // The member pointer chooses which area is named, so the same loop serves the dump and the
        // write texts.
        const EepromArea& a = profile->*area;
        text += (text.empty() ? "" : "; ") + std::string(profile->pszName) + ": ";
        if (bBytes) {
            text += std::to_string(a.count) + " bytes from address " + std::to_string(a.first);
        } else {
            // Only the first device carries the word EEPROM; the others are read as continuing it.
            // End() is one past the last address, hence the 1 taken off: an area of 45 bytes from
            // 18 has End() 63 and reads "18 to 62".
            text += (profile == kDeviceProfiles[0] ? "EEPROM " : "") + std::to_string(a.first) +
                    " to " + std::to_string(a.End() - 1);
        }
    }
    return text;
}

// text in lines of at most 79 characters, each ended by a line feed.
std::string Wrapped(std::string_view text) {
    // Fills greedily: line collects words until the next would not fit, and then moves to wrapped.
    std::string wrapped, line;
    std::size_t start = 0;
    while (start < text.size()) {
        // For the last word find gives npos, which min cuts to the text's length; start then lands
        // one past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space before the word: a line of 74 takes a word of 4 and comes to 79,
        // while a word of 5 would make 80 and starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
        start = end + 1;
    }
    // The last line is still in line when the loop ends. An empty text comes out as a single line
    // feed.
    return wrapped + line + "\n";
}

// The options of the commands that talk to a device; verb is what the
// command does to it.
std::string DeviceOptionsHelp(const std::string& verb) {
    // verb is put before "the simulated device" and "the device recorded in", so it must read well
    // with an object after it: "write to" and not "write".
    return "  --simulate       " + verb + " the simulated device instead\n" +
           "  --replay=FILE    " + verb + " the device recorded in FILE instead\n" +
           "  --record=FILE    record every report to and from the device in FILE\n";
}

// This and the help strings below are built before main runs, in the order they stand here. They
// must stay above kCommands, whose rows take them over during the same start-up. Reading
// kDeviceProfiles this early is fine, as it is a compile-time constant.
const std::string kImageHelp =
    Wrapped(
        "FILE is loaded as the tool loads its defaults file and the bytes it stands for are "
        "printed in hex, on one line in address order (" +
        Areas(&DeviceProfile::dumpArea, true) + ").") +
    "\n"
    "  --table  16 bytes a line, each led by the decimal address of its first byte,\n"
    "           as the simulated devices' panels show the EEPROM\n";

// Names dumpArea, the bytes that are read, where restore and verify name writeArea, the bytes that
// are written. Wrapped ends its paragraph with a line feed, so the "\n" after it makes the blank
// line before the options.
const std::string kDumpHelp =
    Wrapped("Reads the device's calibration area (" + Areas(&DeviceProfile::dumpArea) +
            ") and saves it as OUT in the format of the defaults file. The lines the EEPROM "
            "does not hold come from the defaults file in the working directory.") +
    "\n" + DeviceOptionsHelp("read");

// Goes through Wrapped because the length of the inserted areas depends on the profiles, so the
// line breaks cannot be set by hand. The option lines stay outside it, as wrapping would join them
// to the paragraph before.
const std::string kRestoreHelp =
    Wrapped("Writes the device's calibration area (" + Areas(&DeviceProfile::writeArea) +
            ") from FILE: from a backup the bytes it holds, byte for byte; from a dump or "
            "defaults file what the tool encodes from it (the throttle's slew centres from its "
            "Initial_Min_SX and Initial_Min_SY). What the device holds is backed up first, the "
            "write is read back, and the fields that changed are listed. A file that does not "
            "load and a backup of the other device are refused. Exit status 1 when nothing or "
            "not everything was written (the message says which).") +
    "\n"
    "  --dry-run        only list the fields that would change: no backup, no write\n" +
    DeviceOptionsHelp("write to");

// Must name the same area as the restore text, since verify compares the device with what a
// restore would write there.
const std::string kVerifyHelp =
    Wrapped("Exit status 0 when the device's calibration area (" +
            Areas(&DeviceProfile::writeArea) +
            ") holds what a restore of FILE would write there; 1 with the fields that differ "
            "(device -> file) otherwise.") +
    "\n" + DeviceOptionsHelp("check");

#ifdef _WIN32
// Windows has no driver, rule or device node of ours to check.
constexpr const char* kDoctorHelp =
    "Checks for each attached device whether this user can open it now or another\n"
    "program holds it, and a second device of the same kind. Each check is a line\n"
    "with ok or problem; after a problem, what to do.\n"
    "Exit status 0 when a device is attached and every attached one is usable.\n";
#else
// Has no inserted values, so its lines are broken by hand, and it can be a plain constant without
// any work at start-up.
constexpr const char* kDoctorHelp =
    "Checks in turn the hidraw driver, the udev rule of the tools, and for each\n"
    "attached device its node, its uaccess tag, whether this user can read and\n"
    "write it now (and whether you are logged in at the computer or only\n"
    "remotely), other programs holding it open, and a second device of the same\n"
    "kind. Each check is a line with ok or problem; after a problem, what to do.\n"
    "Exit status 0 when a device is attached and every attached one is usable.\n";
#endif

// One row a command: its name, operands, options, one-line summary, full help and the function
// that runs it. The same table goes to RunCommandLine and, in the documentation build, to
// WriteCommandDocs, so a change to a row reaches both. The option names must match what the Run
// functions ask for: RunWatch, for one, looks up "--simulate" by that exact spelling.
const CommandSpec kCommands[] = {
    {"check", "throttle|joystick FILE", "--strict --hex",
     "list every field of FILE as the tool loads it, and what the load passes over",
     "FILE is loaded as the tool loads its defaults file; every field is listed, one\n"
     "a line, in decimal. Standard error names the keys the tool does not know (the\n"
     "first 20, then how many more), then warns of what the tool takes without a\n"
     "word: values that are no number, values cut to their field's width, a last\n"
     "statement without its \";\" (dropped), a file that looks like the other tool's,\n"
     "and the keys the file lacks (their start values are used).\n"
     "\n"
     "  --hex     the values as the tool's file writer writes them (hex; the two\n"
     "            ratios in decimal)\n"
     "  --strict  exit 3 when a key was unknown or there was a warning\n",
     RunCheck},
    {"convert", "throttle|joystick IN OUT", "",
     "load IN and write it to OUT as the tool saves a file",
     "IN is loaded as the tool loads its defaults file, and OUT written by the\n"
     "tool's own file writer.\n",
     RunConvert},
    {"image", "throttle|joystick FILE", "--table", "print the EEPROM image that FILE encodes to",
     kImageHelp, RunImage},
    {"dump", "throttle|joystick OUT", "--simulate --replay=FILE --record=FILE",
     "save the device's calibration area as OUT, as the tool's READ EEPROM does", kDumpHelp,
     RunDump},
    {"restore", "throttle|joystick FILE", "--simulate --dry-run --replay=FILE --record=FILE",
     "write the device's calibration area back from a backup, dump or defaults file", kRestoreHelp,
     RunRestore},
    {"verify", "throttle|joystick FILE", "--simulate --replay=FILE --record=FILE",
     "check that the device holds what a restore of FILE would write", kVerifyHelp, RunVerify},
    {"diff", "throttle|joystick FILE_A FILE_B", "", "list the fields that differ between two files",
     "Both files are loaded as the tool loads its defaults file; each field whose\n"
     "values differ is listed, one a line: its key, then its value in FILE_A and in\n"
     "FILE_B, in hex. Exit status 0 when none differs, 1 otherwise.\n",
     RunDiff},
    {"backups", "", "", "list the backups made before every calibration write",
     "The backups in ${XDG_STATE_HOME:-~/.local/state}/vyrn-calibration/backups/, newest\n"
     "first, then those of simulated and replayed devices kept in its simulated/\n"
     "folder: when each was made, the device, the tool that made it, the throttle's\n"
     "serial number, the device it was read from and the file.\n",
     RunBackups},
    {"list", "", "--json", "list every attached throttle and joystick",
     "One line per device: its node, vendor:product, tool, name, serial (when it has\n"
     "one), and whether this user can open it now, and if not why (permission,\n"
     "busy, gone). Exit status 1 when none is attached.\n"
     "\n"
     "  --json  the same as a JSON array of objects ([] when none is attached); in a\n"
     "          name or serial, each sequence of bytes that is not UTF-8 is given\n"
     "          as \\ufffd\n",
     RunList},
    {"doctor", "", "", "check everything a tool needs to use the device, and say what to do",
     kDoctorHelp, RunDoctor},
    {"watch", "throttle|joystick", "--simulate", "show the live readings of the device's axes",
     "On a terminal, one line per axis: its name, the raw reading in hex, a bar, and\n"
     "the lowest and highest reading so far, redrawn 40 times a second; q or Ctrl-C\n"
     "ends it. Without a terminal, one line with every reading each time they\n"
     "change (looked at 40 times a second).\n"
     "\n"
     "  --simulate  watch a simulated device, whose axes sweep slowly by themselves\n",
     RunWatch},
};

}  // namespace

#ifdef _WIN32
int main() {
    // Comes first so that nothing is read or written while the streams still translate line ends.
    UseBinaryStandardStreams();
    // Owns the text that argv points into, so it must live until RunCommandLine returns. It must
    // not grow once the pointers are taken: moving a string can move its characters.
    std::vector<std::string> arguments = Utf8Arguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // data() on a string that is not const gives a writable, zero-terminated buffer, the form
        // argv has elsewhere; hence the loop by plain reference.
        argv.push_back(argument.data());
    }
    return RunCommandLine(kCommands, std::span<char* const>(argv));
}
#else
int main(int argc, char** argv) {
    // Leaves out the program's name, as Utf8Arguments does on Windows. A program can be started
    // with argc 0; the count is then 0 and not -1, which would turn into a huge size.
    const std::span<char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
#ifdef VYRN_MAKE_COMMAND_DOCS
    // The build's own program that writes the manual page and the completion.
    return WriteCommandDocs(kCommands, arguments);
#else
    return RunCommandLine(kCommands, arguments);
#endif
}
#endif
