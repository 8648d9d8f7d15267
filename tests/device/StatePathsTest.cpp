// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "StateHome.h"
#include "calfile/TestSupport.h"
#include "device/StatePaths.h"

namespace {

// Catches a state folder that ignores XDG_STATE_HOME, takes a relative one
// (which would land in whatever folder the tool was started from), or
// invents a folder when there is no home.
TEST(StatePathsTest, FolderFollowsTheBaseDirectoryConvention) {
#ifdef _WIN32
    GTEST_SKIP() << "the base directory convention is Linux's; see FolderIsBelowLocalAppData";
#endif
    const struct {
        const char* stateHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/var/state", "/home/ann", "/var/state/vyrn-calibration"},
        {nullptr, "/home/ann", "/home/ann/.local/state/vyrn-calibration"},
        {"", "/home/ann", "/home/ann/.local/state/vyrn-calibration"},
        {"relative/state", "/home/ann", "/home/ann/.local/state/vyrn-calibration"},
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stateHome ? c.stateHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        const ScopedVariable stateHome("XDG_STATE_HOME", c.stateHome);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(StateFolder(), c.expected);
        EXPECT_EQ(BackupFolder(), *c.expected ? std::string(c.expected) + "/backups" : "");
        EXPECT_EQ(SimulatedFolder(), *c.expected ? std::string(c.expected) + "/simulated" : "");
    }
}

// Catches a state folder outside the user's local application data, or one
// invented when Windows names none.
TEST(StatePathsTest, FolderIsBelowLocalAppData) {
#ifndef _WIN32
    GTEST_SKIP() << "LOCALAPPDATA is Windows'";
#endif
    const struct {
        const char* localAppData;
        const char* expected;
    } cases[] = {
        {"C:\\Users\\ann\\AppData\\Local", "C:\\Users\\ann\\AppData\\Local\\vyrn-calibration"},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.localAppData ? c.localAppData : "(unset)");
        const ScopedVariable localAppData("LOCALAPPDATA", c.localAppData);
        EXPECT_EQ(StateFolder(), c.expected);
        EXPECT_EQ(BackupFolder(), *c.expected ? std::string(c.expected) + "/backups" : "");
    }
}

// Catches folders made readable by others, a missing parent that is not
// made, and a path that is a file taken for a folder.
TEST(StatePathsTest, MakesPrivateFoldersAndSaysWhyNot) {
    TempFolder folder;
    const std::string path = folder.File("a/b/c");
    std::string reason;
    ASSERT_TRUE(MakePrivateFolder(path, reason)) << reason;
    for (const std::string& made : {folder.File("a"), folder.File("a/b"), path}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0);
#ifndef _WIN32  // Windows folders have no mode: the user's own rights come from above
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
#endif
    }
    EXPECT_TRUE(MakePrivateFolder(path, reason));  // already there

    WriteFileBytes(folder.File("file"), "x");
    EXPECT_FALSE(MakePrivateFolder(folder.File("file"), reason));
    EXPECT_NE(reason.find("is not a folder"), std::string::npos) << reason;
    EXPECT_FALSE(MakePrivateFolder(folder.File("file/below"), reason));
    EXPECT_NE(reason.find("cannot create"), std::string::npos) << reason;
    EXPECT_FALSE(MakePrivateFolder("", reason));
}

}  // namespace
