// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for the tests of calibration files and the programs' records: a
// temporary folder, whole-file reads and writes, the fields a record holds,
// and a forked child for cases that need process limits.

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calfile/CalibrationFile.h"
#include "calfile/CalibrationKeys.h"

class TempFolder {
public:
    TempFolder() {
#ifdef _WIN32
        // No mkdtemp(): a random name, taken only when the folder is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("vyrn-test-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                m_path = candidate;
            }
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vyrn-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(std::string_view name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The programs load their defaults file from the working directory.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& path)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(m_previous); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts content where a program looks for its defaults file: nullptr leaves
// the file missing, "" puts a folder of that name there (it opens, but does
// not read).
inline void PlaceDefaultsFile(const std::filesystem::path& path, const char* content) {
    if (content != nullptr && *content == '\0') {
        std::filesystem::create_directory(path);
    } else if (content != nullptr) {
        WriteFileBytes(path, content);
    }
}

// The message boxes a load showed: text and caption of each.
using MessageLog = std::vector<std::pair<std::string, std::string>>;

// The fields of a record that are not zero, by key: a whole record in a form
// that a table of cases can state and a failure can print.
template <typename Record>
std::map<std::string, std::int64_t> NonZeroFields(const Record& record,
                                                  std::span<const CalibrationKey<Record>> keys) {
    std::map<std::string, std::int64_t> fields;
    for (const CalibrationKey<Record>& key : keys) {
        if (const std::int64_t value = FieldValue(record, key.field); value != 0) {
            fields.emplace(key.name, value);
        }
    }
    return fields;
}

// The key of every statement of the file with an equals sign, in file order.
inline std::vector<std::string> StatementKeys(const char* path) {
    std::vector<std::string> keys;
    LoadCalibrationFile(path, [&](std::string_view key, std::uint32_t) { keys.emplace_back(key); });
    return keys;
}

// A stream holding bytes, as a caller hands an opened file to the reader.
inline std::FILE* StreamOf(std::string_view bytes) {
    std::FILE* stream = std::tmpfile();
    if (stream != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
    }
    return stream;
}

#ifndef _WIN32
// Runs body in a forked child and returns its exit status, or -1 when it did
// not exit normally (a crash or a signal). An exception out of body counts as
// a crash: the child never returns into the test runner.
inline int RunInChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            _exit(body());
        } catch (...) {
            std::abort();
        }
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
#endif
