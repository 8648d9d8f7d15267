// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Os.h"

// Thin wrappers over POSIX and C library calls; names pass through byte for byte, and the only
// state OpenFile adds is two flags, O_NOCTTY keeping an opened terminal from becoming the
// controlling one.
int OpenFile(const std::string& path, int flags, int mode) {
    return open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
}

std::filesystem::path PathOf(const std::string& name) {
    return name;
}

std::string NameOf(const std::filesystem::path& path) {
    return path.string();
}

std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    // A result that does not fit 64 bytes with its terminator makes strftime return 0, so it comes
    // back empty.
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

std::time_t UtcSeconds(std::tm utc) {
    return timegm(&utc);
}

long ProcessId() {
    return static_cast<long>(getpid());
}
