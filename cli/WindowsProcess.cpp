// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WindowsProcess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "platform/os/WideText.h"

// Turns the wide command line into UTF-8 arguments, leaving out the program's own name and giving
// an empty list when it cannot be split, and sets the standard streams to pass bytes unchanged.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i]));
    }
    // The strings share one block with the pointer array, so one LocalFree releases them all.
    LocalFree(wide);
    return arguments;
}

void UseBinaryStandardStreams() {
    for (const int fd : {0, 1, 2}) {
        _setmode(fd, _O_BINARY);
    }
    SetConsoleOutputCP(CP_UTF8);
}
