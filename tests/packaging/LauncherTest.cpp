// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* launcher;
    const char* program;
    const char* sample;
    const char* folder;  // below the user's configuration folder
};
constexpr Tool kTools[] = {
    {"vyrn-calibration", "VyrnCalibration", "vyrn_calibration.txt", "vyrn-calibration/throttle"},
    {"vyrn-joystick-calibration", "VyrnJoystickCalibration", "vyrnJoystickCalibration.txt",
     "vyrn-calibration/joystick"},
};

constexpr char kShippedSample[] = "Standard_DZ_SX = 2; // shipped\n";

// A prefix laid out as the install lays it out, in a folder whose name needs
// quoting, with the build's launchers and, in the programs' place, a stand-in
// that writes where it runs and its arguments to $VYRN_STUB_OUT and exits 7.
class LauncherTest : public ::testing::Test {
protected:
    LauncherTest() {
        fs::create_directories(m_prefix / "bin");
        fs::create_directories(m_prefix / "lib/vyrn-calibration");
        fs::create_directories(m_prefix / "share/vyrn-calibration");
        fs::create_directories(m_home);
        for (const Tool& tool : kTools) {
            fs::copy_file(fs::path(VYRN_BINARY_DIR "/packaging") / tool.launcher,
                          m_prefix / "bin" / tool.launcher);
            const fs::path stub = m_prefix / "lib/vyrn-calibration" / tool.program;
            WriteFileBytes(stub,
                           "#!/bin/sh\n"
                           "{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
                           "> \"$VYRN_STUB_OUT\"\n"
                           "exit 7\n");
            fs::permissions(stub, fs::perms::owner_all);
            WriteFileBytes(m_prefix / "share/vyrn-calibration" / tool.sample, kShippedSample);
        }
    }

    CommandResult Start(const Tool& tool, std::vector<std::string> arguments = {},
                        EnvironmentChanges environment = {}) {
        return StartAt(m_prefix / "bin" / tool.launcher, std::move(arguments),
                       std::move(environment));
    }

    CommandResult StartAt(const fs::path& launcher, std::vector<std::string> arguments,
                          EnvironmentChanges environment) {
        fs::remove(StubOut());
        arguments.insert(arguments.begin(), launcher.string());
        environment.try_emplace("HOME", m_home.string());
        environment.try_emplace("XDG_CONFIG_HOME", std::nullopt);
        environment["VYRN_STUB_OUT"] = StubOut().string();
        return RunCommand(arguments, environment);
    }

    fs::path StubOut() const { return m_root.Path() / "stub-out"; }
    // What the stand-in saw: its working folder, then its arguments in brackets.
    std::string StubSaw() const { return fs::exists(StubOut()) ? ReadFileBytes(StubOut()) : ""; }
    fs::path UserFolder(const Tool& tool) const { return m_home / ".config" / tool.folder; }

    TempFolder m_root;
    const fs::path m_prefix = m_root.Path() / "usr local";
    const fs::path m_home = fs::canonical(m_root.Path()) / "home of 'o\"brien $USER";
};

// Catches a first start that runs the program elsewhere than in the user's
// folder (it would not find its defaults file), leaves the folder without the
// sample, loses or splits arguments on the way, or hides the program's exit
// status.
TEST_F(LauncherTest, FirstStartCopiesTheSampleAndRunsTheProgramInTheUserFolder) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.launcher);
        const CommandResult result = Start(tool, {"--simulate", "two words", "", "*", "$HOME"});
        EXPECT_EQ(result.exitCode, 7) << result.output;
        EXPECT_EQ(StubSaw(),
                  UserFolder(tool).string() + "\n[--simulate]\n[two words]\n[]\n[*]\n[$HOME]\n");
        EXPECT_EQ(ReadFileBytes(UserFolder(tool) / tool.sample), kShippedSample);
    }
}

// Catches a launcher that copies the sample over the user's edited defaults,
// or does not bring a deleted copy back.
TEST_F(LauncherTest, KeepsTheUsersEditedDefaults) {
    const Tool& tool = kTools[0];
    ASSERT_EQ(Start(tool).exitCode, 7);
    const fs::path copy = UserFolder(tool) / tool.sample;
    WriteFileBytes(copy, "Standard_DZ_SX = 5; // mine\n");
    ASSERT_EQ(Start(tool).exitCode, 7);
    EXPECT_EQ(ReadFileBytes(copy), "Standard_DZ_SX = 5; // mine\n");
    fs::remove(copy);
    ASSERT_EQ(Start(tool).exitCode, 7);
    EXPECT_EQ(ReadFileBytes(copy), kShippedSample);
}

// Catches a launcher that gives up, unseen when started from the menu, where
// the shipped sample is missing: the program itself tells the user which
// file it misses.
TEST_F(LauncherTest, StartsTheProgramEvenWithoutTheShippedSample) {
    const Tool& tool = kTools[0];
    fs::remove(m_prefix / "share/vyrn-calibration" / tool.sample);
    EXPECT_EQ(Start(tool).exitCode, 7);
    EXPECT_EQ(StubSaw(), UserFolder(tool).string() + "\n");
}

// Catches a launcher that ignores the user's configuration folder, takes a
// relative one (it would depend on where the desktop starts it), or without
// a home of the user runs the program somewhere else.
TEST_F(LauncherTest, FolderFollowsTheUsersConfigurationHome) {
    const Tool& tool = kTools[1];
    const fs::path config = m_root.Path() / "config home";
    ASSERT_EQ(Start(tool, {}, {{"XDG_CONFIG_HOME", config.string()}}).exitCode, 7);
    EXPECT_EQ(StubSaw(), (fs::canonical(config) / tool.folder).string() + "\n");
    EXPECT_TRUE(fs::exists(config / tool.folder / tool.sample));

    ASSERT_EQ(Start(tool, {}, {{"XDG_CONFIG_HOME", "relative/config"}}).exitCode, 7);
    EXPECT_EQ(StubSaw(), UserFolder(tool).string() + "\n");

    const CommandResult homeless = Start(tool, {}, {{"HOME", std::nullopt}});
    EXPECT_NE(homeless.exitCode, 0);
    EXPECT_NE(homeless.exitCode, 7);
    EXPECT_NE(homeless.output.find("HOME"), std::string::npos) << homeless.output;
    EXPECT_EQ(StubSaw(), "");
}

// Catches a launcher that finds the program and the sample from the link
// the user put on the PATH instead of from where it is installed.
TEST_F(LauncherTest, WorksThroughASymbolicLink) {
    const Tool& tool = kTools[0];
    const fs::path link = m_root.Path() / "my bin" / tool.launcher;
    fs::create_directories(link.parent_path());
    fs::create_symlink(m_prefix / "bin" / tool.launcher, link);
    EXPECT_EQ(StartAt(link, {}, {}).exitCode, 7);
    EXPECT_EQ(StubSaw(), UserFolder(tool).string() + "\n");
}

}  // namespace
