// SPDX-License-Identifier: GPL-3.0-or-later
// Starts VYRN_PROGRAM, which lies beside this launcher, in the user's own
// folder for it, %APPDATA%\vyrn-calibration\VYRN_TOOL\, with the arguments
// given, and ends with its exit status. The program reads its defaults file
// from the folder it runs in: the first start makes the folder with a copy of
// the shipped VYRN_SAMPLE, which from then on is the user's to edit and is
// never copied over. The Start-menu entries start the tools through this.

#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

int Refuse(const std::wstring& message) {
    MessageBoxW(nullptr, message.c_str(), VYRN_PROGRAM, MB_OK | MB_ICONERROR);
    return 1;
}

std::wstring SystemMessage(DWORD nError) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, nError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(nError);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message;
}

fs::path OwnFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return fs::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// The command line after the launcher's own name, as it was given: the
// program gets the arguments exactly as they were quoted.
const wchar_t* Arguments() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        for (++p; *p != L'\0' && *p != L'"'; ++p) {
        }
        p += *p == L'"' ? 1 : 0;
    } else {
        for (; *p != L'\0' && *p != L' ' && *p != L'\t'; ++p) {
        }
    }
    return p;
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    // Started from a console, the launcher joins it, so that the program's
    // --help, --version and errors, which go to its parent's console, are seen there.
    AttachConsole(ATTACH_PARENT_PROCESS);
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return Refuse(L"APPDATA is not set: there is no folder for the defaults file.");
    }
    const fs::path folder = fs::path(appData) / L"vyrn-calibration" / VYRN_TOOL;
    const int nError = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (nError != ERROR_SUCCESS && nError != ERROR_ALREADY_EXISTS && nError != ERROR_FILE_EXISTS) {
        return Refuse(L"Cannot make the folder " + folder.wstring() + L": " +
                      SystemMessage(static_cast<DWORD>(nError)));
    }
    const fs::path installed = OwnFolder();
    // Without a copy the program still starts and says which file it misses.
    CopyFileW((installed / VYRN_SAMPLE).c_str(), (folder / VYRN_SAMPLE).c_str(),
              TRUE /* fail if the user's copy exists */);

    const fs::path program = installed / VYRN_PROGRAM;
    std::wstring commandLine = L"\"" + program.wstring() + L"\"" + Arguments();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        return Refuse(L"Cannot start " + program.wstring() + L": " + SystemMessage(GetLastError()));
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD nExitStatus = 1;
    GetExitCodeProcess(process.hProcess, &nExitStatus);
    CloseHandle(process.hProcess);
    return static_cast<int>(nExitStatus);
}
