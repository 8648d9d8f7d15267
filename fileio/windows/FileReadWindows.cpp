// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded single-pass read on Windows: names in UTF-16, bytes as they are.
// Windows has no FIFOs; a pipe (standard input) is read as it comes, without
// the idle time limit, as its handle cannot be waited on.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "fileio/FileRead.h"
#include "fileio/ReadInChunks.h"
#include "platform/os/Os.h"

namespace {

bool ReadDescriptor(int fd, std::string& bytes, const FileReadOptions& options) {
    bytes.clear();
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const bool bPlainFile = GetFileType(handle) == FILE_TYPE_DISK;
    if (options.bPrivate && !bPlainFile) {
        errno = EINVAL;
        return false;
    }
    return ReadInChunks(bytes, options.maxBytes, 0, [&](char* chunk, std::size_t size) -> long {
        return _read(fd, chunk, static_cast<unsigned>(size));
    });
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, const FileReadOptions& options) {
    bytes.clear();
    const int fd = OpenFile(path, _O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const bool ok = ReadDescriptor(fd, bytes, options);
    const int savedErrno = errno;
    _close(fd);
    errno = savedErrno;
    return ok;
}

bool ReadWholeStream(std::FILE* stream, std::string& bytes, const FileReadOptions& options) {
    return ReadDescriptor(_fileno(stream), bytes, options);
}
