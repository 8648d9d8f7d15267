// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A lock held by one process at a time, through a file: it ends with the
// process however that ends, and the file says who holds it.

#include <memory>
#include <string>

class FileLock {
public:
    // Takes the lock of the file at path (created 0600, never through a
    // symbolic link), waiting up to waitMs for another holder to let go, and
    // writes holder into the file. Null when it could not be had: heldBy is
    // then what the file says of the process that holds it (empty when it
    // says nothing), or reason says why the file could not be used.
    static std::unique_ptr<FileLock> Take(const std::string& path, const std::string& holder,
                                          int waitMs, std::string& heldBy, std::string& reason);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    const int m_fd;
};
