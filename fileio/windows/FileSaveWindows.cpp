// SPDX-License-Identifier: GPL-3.0-or-later
// The saves on Windows. A missing target, or a plain file with one name, is
// written whole into a new file beside it, brought to the disk, and then put
// in its place by the system's replace (ReplaceFileW keeps the target's
// attributes and security, as the rename on Linux keeps the mode). Anything
// else (a device name such as NUL, a link, a second hard link) is written in
// place. Names are UTF-8, handed to the system as UTF-16.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fileio/FileSave.h"
#include "platform/os/Os.h"
#include "platform/os/WideText.h"
#include "platform/os/WindowsErrors.h"

namespace {

int Fail(DWORD windowsError) {
    errno = ErrnoOfWindowsError(windowsError);
    return 0;
}

// The folder part of path with its separator; empty for a name in the working folder.
std::wstring FolderPrefix(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

bool WriteWhole(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
        if (!WriteFile(file, text.data(), chunk, &written, nullptr)) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

// A new file of ours beside the target (folderPrefix ends with a separator
// or is empty), holding all of bytes on the disk; false with errno set and
// nothing left behind.
bool WriteTemporary(const std::wstring& folderPrefix, std::string_view bytes,
                    std::wstring& temporary) {
    const std::wstring prefix =
        folderPrefix + WideFromUtf8(kTemporaryFilePrefix) + std::to_wstring(ProcessId()) + L"-";
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = prefix + std::to_wstring(GetTickCount64() + attempt);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return Fail(GetLastError()) != 0;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(ERROR_FILE_EXISTS) != 0;
    }
    if (!WriteWhole(file, bytes) || !FlushFileBuffers(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return Fail(error) != 0;
    }
    if (!CloseHandle(file)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return Fail(error) != 0;
    }
    return true;
}

// The temporary put in the target's place: ReplaceFileW keeps an existing
// target's attributes and security; a new target is a move.
int SaveByReplace(const std::wstring& path, std::string_view bytes, bool bTargetExists) {
    std::wstring temporary;
    if (!WriteTemporary(FolderPrefix(path), bytes, temporary)) {
        return 0;
    }
    const bool replaced =
        bTargetExists ? ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                      : MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return Fail(error);
    }
    return 1;
}

int SaveInPlace(const std::wstring& path, std::string_view text) {
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return 0;
    }
    const bool ok = WriteAll(fd, text) &&
                    (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK ||
                     _commit(fd) == 0);
    const int savedErrno = errno;
    const bool closed = _close(fd) == 0;
    errno = savedErrno;
    return ok && closed ? 1 : 0;
}

}  // namespace

int SaveFile(const std::string& path, std::string_view text) {
    if (path == kStandardOutputName) {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       std::fflush(stdout) == 0
                   ? 1
                   : 0;
    }
    const std::wstring wide = WideFromUtf8(path);
    // The target as it is, a link itself rather than what it leads to.
    const HANDLE target = CreateFileW(
        wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return Fail(error);
        }
        return SaveByReplace(wide, text, false);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool plainFile =
        GetFileType(target) == FILE_TYPE_DISK && GetFileInformationByHandle(target, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        info.nNumberOfLinks == 1;
    CloseHandle(target);
    if (!plainFile) {
        return SaveInPlace(wide, text);
    }
    // A file the user may not write stays untouched, as it would for a write in place.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return SaveByReplace(wide, text, true);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 20));
        const int written = _write(fd, bytes.data(), chunk);
        if (written < 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The state folder's files are the program's own: whatever lies there (a link
// included) is replaced, never written through.
int ReplacePrivateFile(const std::string& path, std::string_view bytes) {
    const std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DeleteFileW(wide.c_str());
    }
    return SaveByReplace(wide, bytes, GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// Saved whole under a temporary name first; a move without
// MOVEFILE_REPLACE_EXISTING then gives it its name only where that is free.
std::optional<std::string> SaveAsNewFile(const std::string& folder, std::string_view bytes,
                                         const std::function<std::string(int number)>& name,
                                         int maxNumber) {
    std::wstring temporary;
    if (!WriteTemporary(WideFromUtf8(folder + "/"), bytes, temporary)) {
        return std::nullopt;
    }
    errno = EEXIST;
    for (int number = 1; number <= maxNumber; ++number) {
        const std::string path = folder + "/" + name(number);
        if (MoveFileExW(temporary.c_str(), WideFromUtf8(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
            return path;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            errno = ErrnoOfWindowsError(error);
            break;
        }
        errno = EEXIST;
    }
    const int savedErrno = errno;
    DeleteFileW(temporary.c_str());
    errno = savedErrno;
    return std::nullopt;
}

void RemoveStaleTemporaries(const std::string& folder, long ageSeconds) {
    const std::filesystem::path base = PathOf(folder);
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        if (NameOf(entry.path().filename()).rfind(kTemporaryFilePrefix, 0) != 0 ||
            entry.is_directory(ec)) {
            continue;
        }
        const auto written = entry.last_write_time(ec);
        if (!ec && now - written > std::chrono::seconds(ageSeconds)) {
            DeleteFileW(entry.path().c_str());
        }
    }
}
