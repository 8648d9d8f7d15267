// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "calfile/TestSupport.h"
#include "device/StatePaths.h"

namespace {

// Sets or removes an environment variable for the test's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* previous = std::getenv(name)) {
            m_previous = previous;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { m_previous ? setenv(m_name, m_previous->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

// Catches a state folder that ignores XDG_STATE_HOME, takes a relative one
// (which would land in whatever folder the tool was started from), or
// invents a folder when there is no home.
TEST(StatePathsTest, FolderFollowsTheBaseDirectoryConvention) {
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
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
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
