// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "fileio/FileRead.h"

namespace {

// A FIFO, a pipe or a terminal has its bytes only once someone writes them:
// wait for them, but not for ever. A FIFO opened before any writer opened it
// reads as ended; the wait lets the writer come first.
bool WaitForBytes(int fd, int timeoutMs) {
    pollfd waiting{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&waiting, 1, timeoutMs);
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool ReadDescriptor(int fd, std::string& bytes, const FileReadOptions& options) {
    bytes.clear();
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (options.bPrivate && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const bool bPlainFile = S_ISREG(info.st_mode);
    try {
        if (bPlainFile && info.st_size > 0) {
            bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size),
                                                options.maxBytes + 1));
        }
        char chunk[65536];
        for (;;) {
            if (!bPlainFile && !WaitForBytes(fd, options.idleTimeoutMs)) {
                break;
            }
            const ssize_t count = read(fd, chunk, sizeof chunk);
            if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            if (count < 0) {
                break;
            }
            if (count == 0) {
                return true;
            }
            if (bytes.size() + static_cast<std::size_t>(count) > options.maxBytes) {
                errno = EFBIG;
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(count));
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    } catch (const std::length_error&) {
        errno = ENOMEM;
    }
    const int savedErrno = errno;
    bytes.clear();
    bytes.shrink_to_fit();
    errno = savedErrno;
    return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, const FileReadOptions& options) {
    bytes.clear();
    // Not blocking in the open: a FIFO without a writer would keep it waiting.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (options.bPrivate ? O_NOFOLLOW : 0);
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        return false;
    }
    const bool ok = ReadDescriptor(fd, bytes, options);
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return ok;
}

bool ReadWholeStream(std::FILE* stream, std::string& bytes, const FileReadOptions& options) {
    return ReadDescriptor(fileno(stream), bytes, options);
}
