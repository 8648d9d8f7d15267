// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fileio/FileRead.h"
#include "fileio/ReadInChunks.h"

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
    const std::size_t reserve =
        bPlainFile && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    return ReadInChunks(
        bytes, options.maxBytes, reserve, [&](char* chunk, std::size_t size) -> long {
            for (;;) {
                if (!bPlainFile && !WaitForBytes(fd, options.idleTimeoutMs)) {
                    return -1;
                }
                const ssize_t count = read(fd, chunk, size);
                if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                    continue;
                }
                return count;
            }
        });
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
