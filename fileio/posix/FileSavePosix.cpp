// SPDX-License-Identifier: GPL-3.0-or-later
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fileio/FileSave.h"

namespace {

// The mode a file created by an ordinary open would get. The umask can only be
// read by setting it; nothing else in the programs creates files meanwhile.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The folder part of path with its slash; empty for a name in the working folder.
std::string FolderPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file under a name nobody can guess before, made only where no file of
// that name is (mkstemp opens with O_EXCL), holding all of bytes on the disk.
// Its path in temporary, or false with errno set and nothing left behind.
bool WriteTemporary(const std::string& folderPrefix, std::string_view bytes, mode_t mode,
                    std::string& temporary) {
    temporary = folderPrefix + kTemporaryFilePrefix + "XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    if (fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0) {
        if (close(fd) == 0) {
            return true;
        }
    } else {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
    }
    const int savedErrno = errno;
    unlink(temporary.c_str());
    errno = savedErrno;
    return false;
}

// The temporary file and its rename: the target changes only once every byte
// is on the disk. mode is the target's own, or that of a new file.
int SaveByRename(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string temporary;
    if (!WriteTemporary(FolderPrefix(path), bytes, mode, temporary)) {
        return 0;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int savedErrno = errno;
        unlink(temporary.c_str());
        errno = savedErrno;
        return 0;
    }
    return 1;
}

// The write an ordinary open for writing makes: the kernel follows links (and
// applies its protection of links in shared folders), a FIFO or a device gets
// the bytes, and a file keeps its inode, owner and links.
int SaveInPlace(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return 0;
    }
    struct stat opened {};
    // Only a file's bytes can be brought to the disk.
    const bool ok = WriteAll(fd, bytes) && fstat(fd, &opened) == 0 &&
                    (!S_ISREG(opened.st_mode) || fsync(fd) == 0);
    if (!ok) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
        return 0;
    }
    return close(fd) == 0 ? 1 : 0;
}

int SaveToStandardOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                   std::fflush(stdout) == 0
               ? 1
               : 0;
}

bool FolderWritable(const std::string& path) {
    const std::string folder = FolderPrefix(path);
    return faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int SaveFile(const std::string& path, std::string_view bytes) {
    if (path == kStandardOutputName) {
        return SaveToStandardOutput(bytes);
    }
    struct stat existing {};
    if (lstat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            return 0;
        }
        return SaveByRename(path, bytes, NewFileMode());
    }
    // A rename would replace what is not a plain file of ours, drop a second
    // link or give the file a new owner: such a target is written in place.
    const bool replaceable = S_ISREG(existing.st_mode) && existing.st_nlink == 1 &&
                             existing.st_uid == geteuid() && FolderWritable(path);
    if (!replaceable) {
        return SaveInPlace(path, bytes);
    }
    // A file the user may not write stays untouched, as it would for a write in place.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return 0;
    }
    return SaveByRename(path, bytes, existing.st_mode & 07777);
}

int ReplacePrivateFile(const std::string& path, std::string_view bytes) {
    return SaveByRename(path, bytes, 0600);
}

std::optional<std::string> SaveAsNewFile(const std::string& folder, std::string_view bytes,
                                         const std::function<std::string(int number)>& name,
                                         int maxNumber) {
    std::string temporary;
    if (!WriteTemporary(folder + "/", bytes, 0600, temporary)) {
        return std::nullopt;
    }
    // A link gives the saved file its name only where that name is free.
    errno = EEXIST;
    for (int number = 1; number <= maxNumber; ++number) {
        const std::string path = folder + "/" + name(number);
        if (link(temporary.c_str(), path.c_str()) == 0) {
            unlink(temporary.c_str());
            return path;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int savedErrno = errno;
    unlink(temporary.c_str());
    errno = savedErrno;
    return std::nullopt;
}

void RemoveStaleTemporaries(const std::string& folder, long ageSeconds) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(directory)) {
        if (std::strncmp(entry->d_name, kTemporaryFilePrefix, std::strlen(kTemporaryFilePrefix)) !=
            0) {
            continue;
        }
        struct stat info {};
        // An unlink removes a link itself, never what it names.
        if (fstatat(dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
            now - info.st_mtime > ageSeconds) {
            unlinkat(dirfd(directory), entry->d_name, 0);
        }
    }
    closedir(directory);
}
