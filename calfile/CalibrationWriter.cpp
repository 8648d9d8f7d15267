#include "calfile/CalibrationWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

// The save on Windows, with the system's own replace, is in CalibrationSaveWindows.cpp.
#ifndef _WIN32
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

// The temporary file and its rename: the target changes only once every byte
// is on the disk. mode is the target's own, or that of a new file.
int SaveByRename(const std::string& path, std::string_view text, mode_t mode) {
    std::string temporary = FolderPrefix(path) + ".calibration.XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return 0;
    }
    const auto discard = [&temporary](int openFd) {
        const int savedErrno = errno;
        if (openFd >= 0) {
            close(openFd);
        }
        unlink(temporary.c_str());
        errno = savedErrno;
        return 0;
    };
    if (fchmod(fd, mode) != 0 || !WriteAll(fd, text) || fsync(fd) != 0) {
        return discard(fd);
    }
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        return discard(-1);
    }
    return 1;
}

// The write an ordinary open for writing makes: the kernel follows links (and
// applies its protection of links in shared folders), a FIFO or a device gets
// the bytes, and a file keeps its inode, owner and links.
int SaveInPlace(const std::string& path, std::string_view text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return 0;
    }
    struct stat opened {};
    // Only a file's bytes can be brought to the disk.
    const bool ok = WriteAll(fd, text) && fstat(fd, &opened) == 0 &&
                    (!S_ISREG(opened.st_mode) || fsync(fd) == 0);
    if (!ok) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
        return 0;
    }
    return close(fd) == 0 ? 1 : 0;
}

int SaveToStandardOutput(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0
               ? 1
               : 0;
}

bool FolderWritable(const std::string& path) {
    const std::string folder = FolderPrefix(path);
    return faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace
#endif

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string CalibrationFileHeader(std::string_view title) {
    std::string header = "/*\n  ";
    header += title;
    header += "\n*/\n\n\n";
    return header;
}

void AppendFormat(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1, format,
                       arguments);
        text.pop_back();
    }
    va_end(arguments);
}

#ifndef _WIN32
int SaveCalibrationText(const std::string& path, std::string_view text) {
    if (path == kStandardOutputName) {
        return SaveToStandardOutput(text);
    }
    struct stat existing {};
    if (lstat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            return 0;
        }
        return SaveByRename(path, text, NewFileMode());
    }
    // A rename would replace what is not a plain file of ours, drop a second
    // link or give the file a new owner: such a target is written in place.
    const bool replaceable = S_ISREG(existing.st_mode) && existing.st_nlink == 1 &&
                             existing.st_uid == geteuid() && FolderWritable(path);
    if (!replaceable) {
        return SaveInPlace(path, text);
    }
    // A file the user may not write stays untouched, as it would for a write in place.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return 0;
    }
    return SaveByRename(path, text, existing.st_mode & 07777);
}
#endif
