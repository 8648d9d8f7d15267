#include "calfile/CalibrationWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

// Opening a symbolic link for writing writes the file it names; a save does
// the same, so that a link to a shared defaults file stays a link.
bool ResolveLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0) {
            // Not a link, or nothing there yet: the path itself is the file.
            return true;
        }
        if (static_cast<std::size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next.insert(0, path, 0, slash + 1);
        }
        path = std::move(next);
    }
    errno = ELOOP;
    return false;
}

// The mode a file created by an ordinary open would get. The umask can only be
// read by setting it; nothing else in the programs creates files meanwhile.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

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

}  // namespace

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

int SaveCalibrationText(const std::string& path, std::string_view text) {
    std::string target = path;
    if (!ResolveLinks(target)) {
        return 0;
    }

    struct stat existing {};
    const bool targetExists = stat(target.c_str(), &existing) == 0;
    // A file the user may not write stays untouched, as it would for a write in place.
    if (targetExists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return 0;
    }
    const mode_t mode = targetExists ? (existing.st_mode & 07777) : NewFileMode();

    const std::size_t slash = target.rfind('/');
    std::string temporary =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    temporary += ".calibration.XXXXXX";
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
    if (close(fd) != 0 || rename(temporary.c_str(), target.c_str()) != 0) {
        return discard(-1);
    }
    return 1;
}
