// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file in memory with a path, for the code under test that opens files by
// name: each input is written to it in place of a file on the disk, which
// keeps millions of runs off the file system.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

class FuzzFile {
public:
    FuzzFile() : m_fd(memfd_create("vyrn-fuzz", MFD_CLOEXEC)) {
        if (m_fd < 0) {
            std::abort();
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~FuzzFile() { close(m_fd); }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    // The path to open; /proc/self/fd/N opens the memory file anew each time.
    const std::string& Path() const { return m_path; }

    void Set(const uint8_t* data, size_t size) {
        if (ftruncate(m_fd, 0) != 0 ||
            (size > 0 && pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))) {
            std::abort();
        }
    }

    std::string Contents() const {
        std::string text;
        char chunk[8192];
        off_t offset = 0;
        ssize_t count;
        while ((count = pread(m_fd, chunk, sizeof chunk, offset)) > 0) {
            text.append(chunk, static_cast<size_t>(count));
            offset += count;
        }
        return text;
    }

private:
    int m_fd;
    std::string m_path;
};
