// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading an input whole, in one pass, up to a bound: a FIFO or a pipe cannot
// be read twice, /dev/zero has no end, and a FIFO nobody writes to must not
// keep a program waiting for ever. Every file a program takes from outside is
// read through here once, and the program works from those bytes.

#include <cstddef>
#include <cstdio>
#include <string>

// The largest input a command or a tool takes; a defaults file has about 1.3 KB.
inline constexpr std::size_t kMaxInputFileBytes = 1024 * 1024;

struct FileReadOptions {
    std::size_t maxBytes = kMaxInputFileBytes;
    // For the files a program keeps for itself: only a plain file is read,
    // and a symbolic link in the last part of the path is not followed (ELOOP).
    bool bPrivate = false;
    // How long a FIFO, a pipe or a terminal may stay silent before the read
    // gives up (ETIMEDOUT).
    int idleTimeoutMs = 10000;
};

// Reads the file at path whole into bytes. False with errno set when it
// cannot be opened or read whole: EFBIG for more than maxBytes, ENOMEM,
// ETIMEDOUT, EINVAL for what bPrivate refuses, or the system's reason; bytes
// is empty then.
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   const FileReadOptions& options = {});

// The same for a stream the caller opened; the stream stays open.
bool ReadWholeStream(std::FILE* stream, std::string& bytes, const FileReadOptions& options = {});
