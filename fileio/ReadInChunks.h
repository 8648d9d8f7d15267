// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loop of the bounded single-pass read, the same on every system: chunks
// appended up to the bound, nothing kept of a read that fails.

#include <cerrno>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

// Appends what read(buffer, size) gives (a count, 0 at the end, -1 with
// errno on failure) to bytes until the end. False with errno set (EFBIG past
// maxBytes, ENOMEM) and bytes empty otherwise. reserve is what the caller
// knows of the size, or 0.
template <typename ReadChunk>
bool ReadInChunks(std::string& bytes, std::size_t maxBytes, std::size_t reserve, ReadChunk read) {
    bytes.clear();
    try {
        if (reserve > 0) {
            bytes.reserve(reserve < maxBytes + 1 ? reserve : maxBytes + 1);
        }
        char chunk[65536];
        for (;;) {
            const long count = read(chunk, sizeof chunk);
            if (count < 0) {
                break;
            }
            if (count == 0) {
                return true;
            }
            if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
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
