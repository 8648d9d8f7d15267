// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading calibration text files: statements "key = value;" with block and line
// comments anywhere. The same reader serves both programs; each supplies its
// field setter and record.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "fileio/FileRead.h"

// Receives the key and the value of one statement that has an equals sign.
using StatementHandler = std::function<void(std::string_view key, std::uint32_t value)>;

// A program's field setter: stores the value into the record's field named by key.
template <typename Record>
using FieldSetter = void (*)(Record& record, std::string_view key, std::uint32_t value);

// Shows a message to the user (the dialog's message box: OK button, no icon);
// detail, when not empty, says why on a line of its own.
using ShowMessageFunction = std::function<void(const std::string& text, const std::string& caption,
                                               const std::string& detail)>;

// Maximum characters of one statement and of one key; longer ones are cut there.
inline constexpr std::size_t kMaxStatementLength = 511;
inline constexpr std::size_t kMaxKeyLength = 99;

// What a reading passes over without a word, for a caller that tells the user
// about it (vyrncal check). A reading with an observer handles every statement
// exactly as one without.
struct CalibrationReadObserver {
    // Each statement that has an equals sign, before the handler gets it: its
    // key and value as the handler gets them, and the text after the sign.
    std::function<void(std::string_view key, std::string_view valueText, std::uint32_t value)>
        statement;
    // The text after the last semicolon, which sets nothing; only when it holds
    // more than blanks.
    std::function<void(std::string_view text)> unfinished;
};

// Parses one NUL-terminated statement (without its semicolon) and hands its key
// and value to the handler when it has an equals sign.
void ParseCalibrationStatement(const char* text, const StatementHandler& handler);

// The largest file a load takes: the bound of every input.
inline constexpr std::size_t kMaxCalibrationFileBytes = kMaxInputFileBytes;

// Reads the whole stream in one pass, hands every completed statement to the
// handler in file order, and closes the stream, which the caller opened with
// "rb". A UTF-8 byte-order mark at the very start is passed over. Returns 1
// for any content; 0 only when the file could not be read whole (a read
// error, not enough memory, or more than kMaxCalibrationFileBytes: EFBIG):
// then no statement was handled and errno says why.
int ReadCalibrationFile(std::FILE* stream, const StatementHandler& handler,
                        const CalibrationReadObserver* observer = nullptr);

// Hands every completed statement of text, the bytes of a file read whole, to
// the handler as ReadCalibrationFile does.
void ReadCalibrationText(std::string_view text, const StatementHandler& handler,
                         const CalibrationReadObserver* observer = nullptr);

// Reads the file at path whole, once, through the bounded reader (a FIFO or
// a pipe too), and hands its statements on as ReadCalibrationFile does.
// Returns 0 with errno set when it cannot be opened or read.
int LoadCalibrationFile(const char* path, const StatementHandler& handler,
                        const CalibrationReadObserver* observer = nullptr);

template <typename Record>
void ParseCalibrationStatement(const char* text, FieldSetter<Record> setter, Record& record) {
    ParseCalibrationStatement(
        text, [&](std::string_view key, std::uint32_t value) { setter(record, key, value); });
}

template <typename Record>
int ReadCalibrationFile(std::FILE* stream, FieldSetter<Record> setter, Record& record) {
    return ReadCalibrationFile(
        stream, [&](std::string_view key, std::uint32_t value) { setter(record, key, value); });
}

template <typename Record>
int LoadCalibrationFile(const char* path, FieldSetter<Record> setter, Record& record,
                        const CalibrationReadObserver* observer = nullptr) {
    return LoadCalibrationFile(
        path, [&](std::string_view key, std::uint32_t value) { setter(record, key, value); },
        observer);
}
