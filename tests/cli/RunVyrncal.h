// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the vyrncal program as a user would, its standard output and error
// caught in files of a temporary folder.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "calfile/TestSupport.h"
#include "platform/hid/sim/WaitUntil.h"

extern char** environ;

struct RunResult {
    int exitCode = -1;  // -1: it did not exit by itself within the limit, or crashed
    std::string out;
    std::string err;
};

// Runs vyrncal with its output and errors in files of folder; one that has not
// ended within limit is killed, so that a hang fails the test instead of
// holding it up.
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
        const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}
