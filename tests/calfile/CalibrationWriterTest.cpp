#include "calfile/CalibrationWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldContent = "SerialNum = 0x00000001;\n";
const std::string kNewContent = std::string(4000, ' ') + "SerialNum = 0x00000002;\n";

std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Catches a header with the wrong blanks or line ends.
TEST(CalibrationFileHeader, IsABlockCommentWithTheTitleAndTwoEmptyLines) {
    EXPECT_EQ(CalibrationFileHeader("Tool - Output/Configuration file."),
              "/*\n  Tool - Output/Configuration file.\n*/\n\n\n");
}

// Catches a save that reports success for a folder that does not exist, or
// that creates something on the way.
TEST(SaveCalibrationText, MissingFolderFailsAndCreatesNothing) {
    TempFolder folder;
    const fs::path missing = folder.Path() / "missing";
    EXPECT_EQ(SaveCalibrationText((missing / "out.txt").string(), kNewContent), 0);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(EntryCount(folder.Path()), 0u);
}

// Catches a save that truncates the user's file before it knows the new one
// can be written, or that reports a write failing midway (disk full) as done.
TEST(SaveCalibrationText, WriteFailingMidwayLeavesTheExistingFileAsItWas) {
    TempFolder folder;
    const std::string target = folder.File("defaults.txt");
    WriteFileBytes(target, kOldContent);

    const int status = RunInChild([&] {
        // Writes past the limit fail with EFBIG, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 3;
        }
        return SaveCalibrationText(target, kNewContent) == 0 && errno == EFBIG ? 0 : 1;
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(target), kOldContent);
    EXPECT_EQ(EntryCount(folder.Path()), 1u) << "the temporary file was left behind";
}

// Catches a save that resets the permissions of the file it replaces, or that
// gives a new file other bits than an ordinary open would.
TEST(SaveCalibrationText, KeepsPermissionBitsOfTheFileItReplaces) {
    TempFolder folder;
    const std::string existing = folder.File("existing.txt");
    WriteFileBytes(existing, kOldContent);
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    const std::string created = folder.File("created.txt");
    const mode_t previousMask = umask(027);

    EXPECT_EQ(SaveCalibrationText(existing, kNewContent), 1);
    EXPECT_EQ(SaveCalibrationText(created, kNewContent), 1);
    umask(previousMask);

    struct stat info {};
    ASSERT_EQ(stat(existing.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(existing), kNewContent);
    EXPECT_EQ(EntryCount(folder.Path()), 2u);
}

// Catches a save that replaces a symbolic link with a plain file instead of
// writing the file the link names (a relative link resolves from its folder).
TEST(SaveCalibrationText, WritesThroughASymbolicLink) {
    TempFolder folder;
    fs::create_directories(folder.Path() / "shared");
    fs::create_directories(folder.Path() / "run");
    const fs::path real = folder.Path() / "shared" / "defaults.txt";
    const fs::path link = folder.Path() / "run" / "defaults.txt";
    WriteFileBytes(real, kOldContent);
    fs::create_symlink("../shared/defaults.txt", link);

    EXPECT_EQ(SaveCalibrationText(link.string(), kNewContent), 1);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), kNewContent);
    EXPECT_EQ(EntryCount(folder.Path() / "shared"), 1u);
    EXPECT_EQ(EntryCount(folder.Path() / "run"), 1u);
}

// Catches a save that replaces a file the user has made read-only, which a
// write in place could not have changed.
TEST(SaveCalibrationText, ReadOnlyFileStaysUnchanged) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    TempFolder folder;
    const std::string target = folder.File("defaults.txt");
    WriteFileBytes(target, kOldContent);
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);

    EXPECT_EQ(SaveCalibrationText(target, kNewContent), 0);
    EXPECT_EQ(ReadFileBytes(target), kOldContent);
}

}  // namespace
