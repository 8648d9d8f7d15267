// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "fileio/FileLock.h"

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(20);
constexpr std::size_t kMaxHolderBytes = 512;

std::string HolderText(int fd) {
    char text[kMaxHolderBytes];
    const ssize_t count = pread(fd, text, sizeof text, 0);
    return count > 0 ? std::string(text, static_cast<std::size_t>(count)) : std::string();
}

}  // namespace

std::unique_ptr<FileLock> FileLock::Take(const std::string& path, const std::string& holder,
                                         int waitMs, std::string& heldBy, std::string& reason) {
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        reason = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        reason = path + " is not a plain file of yours: move it away";
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The kernel lets go of the lock when its holder ends, however it ends.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            reason = "cannot lock " + path + ": " + std::strerror(errno);
            close(fd);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            heldBy = HolderText(fd);
            close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, holder.data(), holder.size(), 0) < 0) {
        // Only the words for a waiter are missing; the lock holds.
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() {
    // A lock file without a holder says nothing stale to the next waiter.
    if (ftruncate(m_fd, 0) != 0) {
        // It will be written anew by the next holder.
    }
    close(m_fd);
}
