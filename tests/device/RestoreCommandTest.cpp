// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calfile/TestSupport.h"
#include "device/RestoreCommand.h"

namespace {

void MakeProgram(const std::filesystem::path& path, bool bExecutable) {
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), "#!/bin/sh\n");
    namespace fs = std::filesystem;
    fs::permissions(path, bExecutable ? fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
}

// Catches a restore command that names a vyrncal the user's shell does not
// find (a source build puts none on PATH) or one that cannot run, and a
// path in it that the shell would split or expand.
TEST(RestoreCommandTest, NamesTheVyrncalThatRuns) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names programs by .exe and has no mode that makes a file run";
#endif
    TempFolder folder;
    const std::filesystem::path root = folder.Path() / "it's here";
    MakeProgram(root / "bin" / "vyrncal", true);
    MakeProgram(root / "build" / "cli" / "vyrncal", true);
    MakeProgram(root / "build" / "VyrnCalibration" / "VyrnCalibration", true);
    MakeProgram(root / "plain" / "vyrncal", false);
    MakeProgram(root / "installed" / "vyrncal", true);
    // The quoted root without its closing quote: what a path below it starts with.
    const std::string quoted = QuotedForShell(root.string());
    const std::string quotedRoot = quoted.substr(0, quoted.size() - 1);

    struct Case {
        std::string path;
        std::string programFolder;
        std::string expected;
    } cases[] = {
        {(root / "nothing").string() + ":" + (root / "bin").string(), (root / "installed").string(),
         "vyrncal"},
        {(root / "plain").string(), (root / "installed").string(),
         quotedRoot + "/installed/vyrncal'"},
        {"", (root / "build" / "VyrnCalibration").string(), quotedRoot + "/build/cli/vyrncal'"},
        {"::", (root / "nothing").string(), "vyrncal"},
        {"", "", "vyrncal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " | " + c.programFolder);
        EXPECT_EQ(VyrncalToName(c.path, c.programFolder), c.expected);
    }
}

// Catches a command that the system's shell would split, expand or refuse:
// cmd.exe takes single quotes as part of a name.
TEST(RestoreCommandTest, QuotesTheBackupAndTheOptionsValues) {
#ifdef _WIN32
    EXPECT_EQ(RestoreCommand("vyrncal", "joystick", "C:\\b\\it's a.txt", {"--replay", "C:\\r.rec"}),
              "vyrncal restore joystick \"C:\\b\\it's a.txt\" --replay \"C:\\r.rec\"");
#else
    EXPECT_EQ(RestoreCommand("vyrncal", "joystick", "/b/it's a.txt", {"--replay", "/r/$x.rec"}),
              "vyrncal restore joystick '/b/it'\\''s a.txt' --replay '/r/$x.rec'");
#endif
}

}  // namespace
