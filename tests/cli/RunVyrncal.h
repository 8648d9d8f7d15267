#pragma once

// Runs the vyrncal program as a user would, its standard output and error
// caught in files of a temporary folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "calfile/TestSupport.h"

extern char** environ;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline RunResult RunVyrncal(const TempFolder& folder, std::vector<std::string> arguments) {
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
    int status = 0;
    if (posix_spawn(&pid, VYRNCAL_PATH, &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}
