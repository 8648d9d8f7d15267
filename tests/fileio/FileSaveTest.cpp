// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio/FileSave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldContent = "SerialNum = 0x00000001;\n";
const std::string kNewContent = std::string(4000, ' ') + "SerialNum = 0x00000002;\n";

std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Catches a save that reports success for a folder that does not exist, or
// that creates something on the way.
TEST(SaveFile, MissingFolderFailsAndCreatesNothing) {
    TempFolder folder;
    const fs::path missing = folder.Path() / "missing";
    EXPECT_EQ(SaveFile((missing / "out.txt").string(), kNewContent), 0);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(EntryCount(folder.Path()), 0u);
}

// Catches a save that truncates the user's file before it knows the new one
// can be written, or that reports a write failing midway (disk full) as done.
TEST(SaveFile, WriteFailingMidwayLeavesTheExistingFileAsItWas) {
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
        return SaveFile(target, kNewContent) == 0 && errno == EFBIG ? 0 : 1;
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(target), kOldContent);
    EXPECT_EQ(EntryCount(folder.Path()), 1u) << "the temporary file was left behind";
}

// Catches a save that resets the permissions of the file it replaces, or that
// gives a new file other bits than an ordinary open would.
TEST(SaveFile, KeepsPermissionBitsOfTheFileItReplaces) {
    TempFolder folder;
    const std::string existing = folder.File("existing.txt");
    WriteFileBytes(existing, kOldContent);
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    const std::string created = folder.File("created.txt");
    const mode_t previousMask = umask(027);

    EXPECT_EQ(SaveFile(existing, kNewContent), 1);
    EXPECT_EQ(SaveFile(created, kNewContent), 1);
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
TEST(SaveFile, WritesThroughASymbolicLink) {
    TempFolder folder;
    fs::create_directories(folder.Path() / "shared");
    fs::create_directories(folder.Path() / "run");
    const fs::path real = folder.Path() / "shared" / "defaults.txt";
    const fs::path link = folder.Path() / "run" / "defaults.txt";
    WriteFileBytes(real, kOldContent);
    fs::create_symlink("../shared/defaults.txt", link);

    EXPECT_EQ(SaveFile(link.string(), kNewContent), 1);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), kNewContent);
    EXPECT_EQ(EntryCount(folder.Path() / "shared"), 1u);
    EXPECT_EQ(EntryCount(folder.Path() / "run"), 1u);
}

// Catches a save that replaces a file the user has made read-only, which a
// write in place could not have changed.
TEST(SaveFile, ReadOnlyFileStaysUnchanged) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    TempFolder folder;
    const std::string target = folder.File("defaults.txt");
    WriteFileBytes(target, kOldContent);
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);

    EXPECT_EQ(SaveFile(target, kNewContent), 0);
    EXPECT_EQ(ReadFileBytes(target), kOldContent);
}

enum class TargetKind {
    Missing,
    Regular,
    InReadOnlyFolder,  // a file the user may write, in a folder the user may not
    SecondHardLink,
    OtherUsersFile,  // writable for the user, owned by another
    SymbolicLink,
    Fifo,
    CharacterDevice,
    StandardOutput,        // "-"
    StandardOutputByPath,  // /dev/stdout, a link into /proc
};

struct SaveTarget {
    std::string path;
    std::string arrived;  // a file to read the bytes back from; empty: none
};

// Makes the target, or returns an empty path when this machine does not let
// the test make it.
SaveTarget MakeTarget(TargetKind kind, const TempFolder& folder) {
    const std::string file = folder.File("defaults.txt");
    switch (kind) {
        case TargetKind::Missing:
            return {file, file};
        case TargetKind::Regular:
            WriteFileBytes(file, kOldContent);
            return {file, file};
        case TargetKind::InReadOnlyFolder: {
            const fs::path locked = folder.Path() / "locked";
            fs::create_directory(locked);
            WriteFileBytes(locked / "defaults.txt", kOldContent);
            chmod((locked / "defaults.txt").c_str(), 0666);
            chmod(locked.c_str(), 0555);
            return {(locked / "defaults.txt").string(), (locked / "defaults.txt").string()};
        }
        case TargetKind::SecondHardLink:
            WriteFileBytes(file, kOldContent);
            fs::create_hard_link(file, folder.File("other-name.txt"));
            return {file, folder.File("other-name.txt")};
        case TargetKind::OtherUsersFile:
            // Only a privileged user can give a file away.
            WriteFileBytes(file, kOldContent);
            if (chmod(file.c_str(), 0666) != 0 || chown(file.c_str(), 65534, 65534) != 0) {
                return {};
            }
            return {file, file};
        case TargetKind::SymbolicLink:
            WriteFileBytes(folder.File("real.txt"), kOldContent);
            fs::create_symlink("real.txt", file);
            return {file, folder.File("real.txt")};
        case TargetKind::Fifo:
            if (mkfifo(file.c_str(), 0600) != 0) {
                return {};
            }
            return {file, ""};
        case TargetKind::CharacterDevice: {
            // The null device's numbers; only a privileged user may make the node,
            // and a folder mounted without devices does not open it.
            if (mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                return {};
            }
            const int fd = open(file.c_str(), O_WRONLY);
            if (fd < 0) {
                return {};
            }
            close(fd);
            return {file, ""};
        }
        case TargetKind::StandardOutput:
            return {"-", ""};
        case TargetKind::StandardOutputByPath:
            return {"/dev/stdout", ""};
    }
    return {};
}

// Catches a save that renames over what it should write into: a FIFO or a
// device node turned into a plain file, /dev/stdout failing, a second hard
// link cut off, a link replaced, a writable file in a folder the user cannot
// write refused, another user's file given to us, or "-" taken as a file
// name. Every target keeps its kind, links and owner, and gets every byte.
TEST(SaveFile, WritesIntoEveryKindOfTarget) {
    struct Case {
        TargetKind kind;
        const char* name;
    };
    const Case cases[] = {
        {TargetKind::Missing, "missing"},
        {TargetKind::Regular, "regular file"},
        {TargetKind::InReadOnlyFolder, "file in a read-only folder"},
        {TargetKind::SecondHardLink, "file with a second hard link"},
        {TargetKind::OtherUsersFile, "file of another user"},
        {TargetKind::SymbolicLink, "symbolic link"},
        {TargetKind::Fifo, "FIFO"},
        {TargetKind::CharacterDevice, "character device"},
        {TargetKind::StandardOutput, "standard output as -"},
        {TargetKind::StandardOutputByPath, "standard output as /dev/stdout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Others may pass through, for the save as another user.
        chmod(folder.Path().c_str(), 0755);
        const SaveTarget target = MakeTarget(c.kind, folder);
        if (target.path.empty()) {
            std::printf("note: no %s made on this machine\n", c.name);
            continue;
        }
        struct stat before {};
        const bool existed = lstat(target.path.c_str(), &before) == 0;

        // The bytes that leave through a FIFO or standard output end up in a pipe.
        int pipeEnds[2] = {-1, -1};
        ASSERT_EQ(pipe(pipeEnds), 0);
        int fifoReader = -1;
        if (c.kind == TargetKind::Fifo) {
            fifoReader = open(target.path.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(fifoReader, 0);
        }
        const int status = RunInChild([&] {
            dup2(pipeEnds[1], STDOUT_FILENO);
            // A privileged user could write the folder: save as an ordinary one.
            if (c.kind == TargetKind::InReadOnlyFolder && geteuid() == 0 &&
                (setgid(65534) != 0 || setuid(65534) != 0)) {
                return 3;
            }
            return SaveFile(target.path, kNewContent) == 1 ? 0 : 1;
        });
        close(pipeEnds[1]);
        EXPECT_EQ(status, 0);

        std::string arrived;
        const int source = c.kind == TargetKind::Fifo ? fifoReader : pipeEnds[0];
        char chunk[8192];
        ssize_t count;
        while ((count = read(source, chunk, sizeof chunk)) > 0) {
            arrived.append(chunk, static_cast<std::size_t>(count));
        }
        close(pipeEnds[0]);
        if (fifoReader >= 0) {
            close(fifoReader);
        }
        if (!target.arrived.empty()) {
            arrived = ReadFileBytes(target.arrived);
        }
        if (c.kind != TargetKind::CharacterDevice) {
            EXPECT_EQ(arrived, kNewContent);
        }

        struct stat after {};
        if (existed) {
            ASSERT_EQ(lstat(target.path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the kind changed";
            EXPECT_EQ(after.st_nlink, before.st_nlink) << "a link was lost";
            EXPECT_EQ(after.st_uid, before.st_uid) << "the owner changed";
        }
        if (c.kind == TargetKind::InReadOnlyFolder || c.kind == TargetKind::SecondHardLink ||
            c.kind == TargetKind::OtherUsersFile || c.kind == TargetKind::Fifo ||
            c.kind == TargetKind::CharacterDevice) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "replaced instead of written into";
        }
        chmod((folder.Path() / "locked").c_str(), 0755);
    }
}

// Catches a save of the program's own files that writes through a link or
// into a FIFO planted in their place (another user's link there would have
// the program overwrite a file of the user's), or leaves a temporary behind.
TEST(ReplacePrivateFile, ReplacesWhatWasPlantedAndWritesThroughNothing) {
    TempFolder folder;
    WriteFileBytes(folder.File("victim.txt"), kOldContent);
    fs::create_symlink(folder.File("victim.txt"), folder.File("linked.eeprom"));
    ASSERT_EQ(mkfifo(folder.File("fifo.eeprom").c_str(), 0600), 0);
    for (const char* name : {"linked.eeprom", "fifo.eeprom", "new.eeprom"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReplacePrivateFile(folder.File(name), kNewContent), 1);
        struct stat info {};
        ASSERT_EQ(lstat(folder.File(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadFileBytes(folder.File(name)), kNewContent);
    }
    EXPECT_EQ(ReadFileBytes(folder.File("victim.txt")), kOldContent);
    EXPECT_EQ(EntryCount(folder.Path()), 4u);
}

// Catches a new file that replaces an existing one of the same name, writes
// through a link planted under that name, or is made under a name another
// user could guess and plant first.
TEST(SaveAsNewFile, TakesTheFirstFreeNameAndTouchesNothingElse) {
    TempFolder folder;
    WriteFileBytes(folder.File("victim.txt"), kOldContent);
    WriteFileBytes(folder.File("backup.txt"), kOldContent);
    fs::create_symlink(folder.File("victim.txt"), folder.File("backup-2.txt"));
    const auto name = [](int number) {
        return number == 1 ? std::string("backup.txt")
                           : "backup-" + std::to_string(number) + ".txt";
    };

    const std::optional<std::string> saved = SaveAsNewFile(folder.Path(), kNewContent, name, 3);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, folder.File("backup-3.txt"));
    EXPECT_EQ(ReadFileBytes(*saved), kNewContent);
    EXPECT_EQ(ReadFileBytes(folder.File("backup.txt")), kOldContent);
    EXPECT_EQ(ReadFileBytes(folder.File("victim.txt")), kOldContent);

    errno = 0;
    EXPECT_FALSE(SaveAsNewFile(folder.Path(), kNewContent, name, 3));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(EntryCount(folder.Path()), 4u) << "a temporary was left behind";
}

// Catches leftovers of a crash kept for ever, or a clean-up that removes a
// temporary a save is writing now, or something that is not a temporary.
TEST(RemoveStaleTemporaries, RemovesOnlyOldTemporaries) {
    TempFolder folder;
    const std::string old = folder.File(std::string(kTemporaryFilePrefix) + "old");
    const std::string young = folder.File(std::string(kTemporaryFilePrefix) + "young");
    const std::string other = folder.File("throttle-20261226-010203.txt");
    for (const std::string& path : {old, young, other}) {
        WriteFileBytes(path, kOldContent);
    }
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(old, anHourAgo);
    fs::last_write_time(other, anHourAgo);

    RemoveStaleTemporaries(folder.Path(), 3600);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(other));
}

}  // namespace
