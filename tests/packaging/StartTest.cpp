// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "RunCommand.h"

namespace {

// Catches a tool that, started where there is no display, lets Qt abort with
// its advice to reinstall instead of saying in one line what is missing, or
// that exits as if it had run.
TEST(Start, WithoutADisplayEachToolSaysSoAndExits1) {
    const EnvironmentChanges noDisplay = {{"DISPLAY", std::nullopt},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                          {"QT_QPA_PLATFORM", std::nullopt}};
    for (const char* program : {"VyrnCalibration", "VyrnJoystickCalibration"}) {
        const std::string path = std::string(VYRN_BINARY_DIR) + "/" + program + "/" + program;
        const CommandResult result = RunCommand({path}, noDisplay);
        EXPECT_EQ(result.exitCode, 1) << program;
        EXPECT_EQ(result.output, std::string(program) +
                                     " needs a graphical desktop: neither DISPLAY nor "
                                     "WAYLAND_DISPLAY is set.\n");
        // The usage does not need a display.
        const CommandResult help = RunCommand({path, "--help"}, noDisplay);
        EXPECT_EQ(help.exitCode, 0) << program;
        EXPECT_NE(help.output.find("--simulate"), std::string::npos) << help.output;
    }
}

// Catches a tool without --version, one that prints another version than the
// project's or leaves out the title that shows its own, or that needs a
// display for it or Qt's platform to start.
TEST(Start, VersionWithAndWithoutADisplay) {
    const struct {
        const char* program;
        const char* title;
    } tools[] = {{"VyrnCalibration", "Tarsel Calibration Tool  (Version 1.07)"},
                 {"VyrnJoystickCalibration", "Tarsel Joystick Calibration (Version 1.10)"}};
    const EnvironmentChanges noDisplay = {{"DISPLAY", std::nullopt},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                          {"QT_QPA_PLATFORM", std::nullopt}};
    const EnvironmentChanges offscreen = {{"QT_QPA_PLATFORM", "offscreen"},
                                          {"XDG_RUNTIME_DIR", std::nullopt}};
    for (const auto& tool : tools) {
        const std::string path =
            std::string(VYRN_BINARY_DIR) + "/" + tool.program + "/" + tool.program;
        for (const EnvironmentChanges& environment : {noDisplay, offscreen}) {
            const CommandResult version = RunCommand({path, "--version"}, environment);
            EXPECT_EQ(version.exitCode, 0) << tool.program;
            // Qt may warn of its runtime folder first.
            EXPECT_TRUE(version.output.ends_with(std::string(tool.program) + " " + VYRN_VERSION +
                                                 "\n" + tool.title + "\n"))
                << version.output;
        }
    }
}

}  // namespace
