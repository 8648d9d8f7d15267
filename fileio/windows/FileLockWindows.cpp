// SPDX-License-Identifier: GPL-3.0-or-later
// The lock file on Windows: LockFileEx on a byte far beyond the holder's
// words, so that a waiter can still read who holds it; the system lets go of
// the lock when its holder ends, however it ends.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "fileio/FileLock.h"
#include "platform/os/Os.h"
#include "platform/os/WindowsErrors.h"

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(20);
constexpr unsigned kMaxHolderBytes = 512;

OVERLAPPED LockedByte() {
    OVERLAPPED where{};
    where.OffsetHigh = 0x7FFFFFFF;
    return where;
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

std::string HolderText(int fd) {
    char text[kMaxHolderBytes];
    _lseek(fd, 0, SEEK_SET);
    const int count = _read(fd, text, sizeof text);
    return count > 0 ? std::string(text, static_cast<std::size_t>(count)) : std::string();
}

}  // namespace

std::unique_ptr<FileLock> FileLock::Take(const std::string& path, const std::string& holder,
                                         int waitMs, std::string& heldBy, std::string& reason) {
    const int fd = OpenFile(path, _O_RDWR | _O_CREAT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        reason = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (GetFileType(HandleOf(fd)) != FILE_TYPE_DISK) {
        _close(fd);
        reason = path + " is not a plain file of yours: move it away";
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        OVERLAPPED where = LockedByte();
        if (LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &where)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            reason = "cannot lock " + path + ": " + std::strerror(ErrnoOfWindowsError(error));
            _close(fd);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            heldBy = HolderText(fd);
            _close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    // Only the words for a waiter can be missing here; the lock holds.
    if (_chsize(fd, 0) == 0 && _lseek(fd, 0, SEEK_SET) == 0) {
        _write(fd, holder.data(), static_cast<unsigned>(holder.size()));
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() {
    // A lock file without a holder says nothing stale to the next waiter.
    _chsize(m_fd, 0);
    OVERLAPPED where = LockedByte();
    UnlockFileEx(HandleOf(m_fd), 0, 1, 0, &where);
    _close(m_fd);
}
