// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio/PrivateFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Catches a state folder used as it is although others may change what lies
// in it (mode 0777, another owner, a link planted below the top), or a
// refusal that does not name the folder and the mend.
TEST(EnsurePrivateFolder, RefusesWhatOthersCouldChangeAndSaysHowToMendIt) {
    enum class Kind { Fresh, OpenToAll, GroupWritable, OtherOwner, LinkBelowTop, TopIsLink };
    struct Case {
        Kind kind;
        const char* name;
        // Also decides the expected result: an empty text means the folder must be accepted, any
        // other must appear in the refusal.
        const char* says;  // empty: taken
    };
    const Case cases[] = {
        {Kind::Fresh, "made here", ""},
        {Kind::OpenToAll, "mode 0777", "chmod go-w"},
        {Kind::GroupWritable, "mode 0770", "chmod go-w"},
        {Kind::OtherOwner, "another owner", "belongs to another user"},
        {Kind::LinkBelowTop, "link below the top", "is a symbolic link"},
        {Kind::TopIsLink, "the top a link to a folder of ours", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string top = folder.File("state");
        const std::string below = top + "/backups";
        // The folder the refusal has to name. It is the lower one unless a case spoils the top
        // instead, as the two mode cases do.
        std::string refused = below;
        switch (c.kind) {
            case Kind::Fresh:
                break;
            case Kind::OpenToAll:
            case Kind::GroupWritable:
                fs::create_directories(below);
                // Set by chmod after creation because the umask trims the mode of a new folder but
                // not an explicit chmod.
                chmod(top.c_str(), c.kind == Kind::OpenToAll ? 0777 : 0770);
                refused = top;
                break;
            case Kind::OtherOwner:
                fs::create_directories(below);
                if (chown(below.c_str(), 65534, 65534) != 0) {
                    std::printf("note: only a privileged user can give a folder away\n");
                    // Without the privilege to change owners this case is left out, not failed;
                    // the loop goes on with the next one.
                    continue;
                }
                break;
            case Kind::LinkBelowTop:
                fs::create_directories(top);
                fs::create_directories(folder.File("elsewhere"));
                // The link leads to a real folder, so a check that followed it would see an
                // ordinary directory and miss the link.
                fs::create_directory_symlink(folder.File("elsewhere"), below);
                break;
            case Kind::TopIsLink:
                fs::create_directories(folder.File("real"));
                // Drops any group or other bits the umask left, so that the link at the top is the
                // only thing unusual in this case.
                chmod(folder.File("real").c_str(), 0700);
                fs::create_directory_symlink(folder.File("real"), top);
                break;
        }
        std::string reason;
        const bool taken = EnsurePrivateFolder(below, top, reason);
        // An empty text starts with its terminator, so the comparison yields true exactly for the
        // cases that should be taken.
        EXPECT_EQ(taken, *c.says == '\0') << reason;
        if (!taken) {
            EXPECT_NE(reason.find(refused), std::string::npos) << reason;
            EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        } else {
            struct stat info {};
            // lstat does not follow a link in the last path component, so the lower folder must
            // itself be a directory. A link higher up, as in the last case, is still resolved.
            ASSERT_EQ(lstat(below.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            // Masks the group and other bits: 0700 leaves 0 and passes, while 0750 would leave 050
            // and fail.
            EXPECT_EQ(info.st_mode & 077, 0u);
        }
    }
}

}  // namespace
