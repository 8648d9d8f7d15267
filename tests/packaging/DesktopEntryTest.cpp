// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "RunCommand.h"
#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> ReadEntry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream text(ReadFileBytes(path));
    bool inEntry = false;
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("[")) {
            inEntry = line == "[Desktop Entry]";
        } else if (const size_t equals = line.find('='); inEntry && equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

struct Entry {
    const char* id;  // the file's name without ".desktop", and the icon's
    const char* command;
    const char* name;
    const char* windowClass;
};
constexpr Entry kEntries[] = {
    {"org.vyrntools.calibration.throttle", "vyrn-calibration", "Vyrn Throttle Calibration",
     "VyrnCalibration"},
    {"org.vyrntools.calibration.joystick", "vyrn-joystick-calibration", "Vyrn Joystick Calibration",
     "VyrnJoystickCalibration"},
};

// Catches an entry that the desktop would refuse or show twice in its menu
// (desktop-file-validate's errors, warnings and hints alike), one that starts
// a command or shows an icon the build does not make, one that starts the
// program itself instead of its launcher (it would not find its defaults
// file), and one the desktop cannot tie to the program's window.
TEST(DesktopEntryTest, EntriesStartTheLaunchersWithTheInstalledIcons) {
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.id);
        const fs::path path =
            fs::path(VYRN_SOURCE_DIR "/packaging") / (std::string(e.id) + ".desktop");
        const CommandResult validation = RunCommand({"desktop-file-validate", path.string()});
        EXPECT_EQ(validation.exitCode, 0);
        EXPECT_EQ(validation.output, "");

        auto keys = ReadEntry(path);
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_EQ(keys["Name"], e.name);
        EXPECT_NE(keys["Comment"], "");
        EXPECT_EQ(keys["Categories"], "Settings;HardwareSettings;");
        EXPECT_EQ(keys["StartupWMClass"], e.windowClass);
        const std::string command = e.command;
        EXPECT_EQ(keys["Exec"], command);
        EXPECT_EQ(keys["TryExec"], command);
        EXPECT_TRUE(fs::exists(fs::path(VYRN_BINARY_DIR "/packaging") / command));
        EXPECT_EQ(keys["Icon"], e.id);
        EXPECT_TRUE(fs::exists(fs::path(VYRN_BINARY_DIR "/packaging/icons/48x48") /
                               (std::string(e.id) + ".png")));
    }
}

}  // namespace
