// The save on Windows. A missing target, or a plain file with one name, is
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
#include <cstdio>
#include <string>

#include "calfile/CalibrationWriter.h"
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

int SaveByReplace(const std::wstring& path, std::string_view text, bool bTargetExists) {
    const std::wstring prefix =
        FolderPrefix(path) + L".calibration." + std::to_wstring(ProcessId()) + L".";
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = prefix + std::to_wstring(GetTickCount64() + attempt);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return Fail(GetLastError());
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(ERROR_FILE_EXISTS);
    }
    const auto discard = [&temporary](DWORD error) {
        DeleteFileW(temporary.c_str());
        return Fail(error);
    };
    if (!WriteWhole(file, text) || !FlushFileBuffers(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return discard(error);
    }
    if (!CloseHandle(file)) {
        return discard(GetLastError());
    }
    const bool replaced =
        bTargetExists ? ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                      : MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
    return replaced ? 1 : discard(GetLastError());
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

int SaveCalibrationText(const std::string& path, std::string_view text) {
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
