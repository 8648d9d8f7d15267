// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the vyrncal program as a user would, its standard output and error
// caught in files of a temporary folder.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <string>
#include <vector>

#include "calfile/TestSupport.h"
#include "platform/hid/sim/WaitUntil.h"

#ifndef _WIN32
// Starts the program at VYRNCAL_PATH as a child process, waits for it up to a limit and returns
// its exit code with what it printed. Windows and POSIX each get their own RunVyrncal with the
// same signature, so a test calls either alike. Both redirect the three standard streams, spawn,
// wait or kill, and only then read the capture files back. Each run truncates those files, so runs
// that share a folder must not overlap.
extern char** environ;
#endif

struct RunResult {
    // A process that could not be started leaves -1 here too.
    int exitCode = -1;  // -1: it did not exit by itself within the limit, or crashed
    std::string out;
    std::string err;
};

// Runs vyrncal with its output and errors in files of folder; one that has not
// ended within limit is killed, so that a hang fails the test instead of
// holding it up.
#ifdef _WIN32
// One argument as the C runtime splits a command line: in quotes, a quote
// and the backslashes before it escaped.
inline std::wstring QuotedArgument(const std::string& argument) {
    // This first call only measures. The length is passed explicitly, so the count includes no
    // terminating null.
    const int units = MultiByteToWideChar(CP_UTF8, 0, argument.data(),
                                          static_cast<int>(argument.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()), wide.data(),
                        units);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: a\b keeps its one, while one backslash and
        // a quote become three backslashes and the quote (2 * 1 + 1).
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline RunResult RunVyrncal(const TempFolder& folder, std::vector<std::string> arguments,
                            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    // TRUE makes the handles inheritable; without it the child could not use them as its standard
    // streams.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto create = [&](const std::string& path, DWORD access, DWORD disposition) {
        return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const std::string outPath = folder.File("stdout");
    const std::string errPath = folder.File("stderr");
    const HANDLE in = create("NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = create(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = create(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring commandLine = QuotedArgument(VYRNCAL_PATH);
    for (const std::string& argument : arguments) {
        commandLine += L" " + QuotedArgument(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    RunResult result;
    // With no application name given, the program is taken from the first quoted argument.
    // CreateProcessW may modify the command line, so it needs a writable buffer.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        const DWORD limitMs = static_cast<DWORD>(limit.count());
        DWORD code = 0;
        if (WaitForSingleObject(process.hProcess, limitMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            // TerminateProcess only requests the end, so this waits until the process is gone
            // before its output is read.
            WaitForSingleObject(process.hProcess, INFINITE);
        } else if (GetExitCodeProcess(process.hProcess, &code)) {
            result.exitCode = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (const HANDLE handle : {in, out, err}) {
        CloseHandle(handle);
    }
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}
#else
inline RunResult RunVyrncal(const TempFolder& folder, std::vector<std::string> arguments,
                            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const std::string outPath = folder.File("stdout");
    const std::string errPath = folder.File("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // This comes before the pointers are collected, because inserting moves the strings and would
    // leave them dangling.
    arguments.insert(arguments.begin(), VYRNCAL_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, VYRNCAL_PATH, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has been
        // reaped, which also fills status.
        const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie stays behind and its output is complete.
            waitpid(pid, &status, 0);
        } else if (WIFEXITED(status)) {
            // Reached only after a normal exit; a child ended by a signal keeps -1.
            result.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}
#endif
