// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/ProgramText.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <QString>
#endif

namespace ui {

#ifdef _WIN32

namespace {

// Where the program's output goes: the handle it was given (redirected, or the
// console it runs in), else the console of its parent, attached to once.
HANDLE Output(DWORD nWhich) {
    HANDLE output = GetStdHandle(nWhich);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) {
        return output;
    }
    // Runs once, on the first call that finds no handle of its own. Both output kinds then share
    // the result, a failed attempt included, and the handle stays open until the process ends.
    static const HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
            return HANDLE{nullptr};
        }
        // CONOUT$ opens the attached console's screen buffer directly, without relying on the
        // standard handles. Read access is asked for too because GetConsoleMode needs it.
        const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        return handle == INVALID_HANDLE_VALUE ? HANDLE{nullptr} : handle;
    }();
    return console;
}

}  // namespace

bool PrintProgramText(std::string_view text, TextKind kind) {
    const HANDLE output =
        Output(kind == TextKind::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (output == nullptr) {
        return false;
    }
    DWORD nMode = 0;
    DWORD nWritten = 0;
    // Succeeds only for a console handle, which is how a console is told from a file or pipe; the
    // mode itself is not used.
    if (GetConsoleMode(output, &nMode)) {
        // A console shows every character; a file or pipe gets the usual code page.
        const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        return WriteConsoleW(output, reinterpret_cast<const wchar_t*>(wide.utf16()),
                             static_cast<DWORD>(wide.size()), &nWritten, nullptr) != 0;
    }
    const QByteArray bytes =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLocal8Bit();
    return WriteFile(output, bytes.constData(), static_cast<DWORD>(bytes.size()), &nWritten,
                     nullptr) != 0;
}

void ShowProgramText(std::string_view text, TextKind kind, const char* pszTitle) {
    // The message box is only the fallback, so text that was printed is not shown twice.
    if (PrintProgramText(text, kind)) {
        return;
    }
    // Drops the closing line break, which printed text needs but a message box does not.
    const QString message =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    const QString title = QString::fromUtf8(pszTitle);
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(message.utf16()),
                reinterpret_cast<const wchar_t*>(title.utf16()),
                MB_OK | (kind == TextKind::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

#else

// The length is passed explicitly because a string_view need not end in a null character. The
// result is true in every case, so there is no fallback to choose here.
bool PrintProgramText(std::string_view text, TextKind kind) {
    std::fwrite(text.data(), 1, text.size(), kind == TextKind::Error ? stderr : stdout);
    return true;
}

void ShowProgramText(std::string_view text, TextKind kind, const char* /*pszTitle*/) {
    PrintProgramText(text, kind);
}

#endif

}  // namespace ui
