// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/os/Os.h"
#include "platform/os/WideText.h"
#include "platform/os/WindowsErrors.h"

namespace {

// The C runtime fails an open of a folder with EACCES, where Linux tells EISDIR.
void TellFolder(const std::wstring& path) {
    // When the attributes cannot be read or show no folder, EACCES stands, so a file refused for
    // its rights still reads as that.
    if (errno == EACCES) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EISDIR;
        }
    }
}

}  // namespace

int OpenFile(const std::string& path, int flags, int mode) {
    const std::wstring wide = WideFromUtf8(path);
    const int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
    if (fd < 0) {
        TellFolder(wide);
    }
    return fd;
}

std::filesystem::path PathOf(const std::string& name) {
    return WideFromUtf8(name);
}

std::string NameOf(const std::filesystem::path& path) {
    return Utf8FromWide(path.wstring());
}

// The C runtime's %z is the zone's name: the offset is put in before strftime
// sees the format.
std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    if (localtime_s(&local, &when) != 0) {
        // A time the C runtime cannot break down, such as one far before 1970, gives an empty
        // text.
        return {};
    }
    std::tm asUtc = local;
    // Local fields read as if they were UTC run ahead by the zone's offset: 14:00 local at 12:00
    // UTC differs by 7200 seconds, so 120 minutes. The copy is needed because _mkgmtime writes
    // normalized fields back.
    const long offsetMinutes = static_cast<long>(_mkgmtime(&asUtc) - when) / 60;
    char offset[8];
    // The sign is written apart from the digits, so both divisions work on the magnitude: -210
    // minutes become "-0330".
    std::snprintf(offset, sizeof offset, "%c%02ld%02ld", offsetMinutes < 0 ? '-' : '+',
                  std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    std::string expanded;
    for (const char* c = format; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'z') {
            expanded += offset;
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            // The pair is copied whole, or its second percent sign would start a %z: "%%z" has to
            // print as a literal "%z".
            expanded += "%%";
            ++c;
        } else {
            expanded += *c;
        }
    }
    char text[64];
    return std::strftime(text, sizeof text, expanded.c_str(), &local) > 0 ? text : "";
}

std::time_t UtcSeconds(std::tm utc) {
    return _mkgmtime(&utc);
}

long ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}
