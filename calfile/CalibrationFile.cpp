// SPDX-License-Identifier: GPL-3.0-or-later
#include "calfile/CalibrationFile.h"

#include <algorithm>
#include <cerrno>

#include "fileio/FileRead.h"

namespace {

bool IsKeyBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Editors that mark a file as UTF-8 put these bytes first; elsewhere they are
// text like any other.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class ScanState { Text, LineComment, BlockComment };

void ParseStatement(const char* text, const StatementHandler& handler,
                    const CalibrationReadObserver* observer);

void ScanStatements(std::string_view data, const StatementHandler& handler,
                    const CalibrationReadObserver* observer) {
    char statement[kMaxStatementLength + 1];
    std::size_t length = 0;
    ScanState state = ScanState::Text;
    const std::size_t size = data.size();
    std::size_t pos = 0;
    if (data.starts_with(kByteOrderMark)) {
        pos = kByteOrderMark.size();
    }
    while (pos < size) {
        const char c = data[pos];
        // The byte after the end of the file is neither slash nor asterisk.
        const char next = pos + 1 < size ? data[pos + 1] : '\0';
        switch (state) {
            case ScanState::Text:
                if (c == '/' && next == '/') {
                    // The second slash is dropped as the comment's first byte.
                    state = ScanState::LineComment;
                    pos += 1;
                } else if (c == '/' && next == '*') {
                    // "/*/" does not close: the search for "*/" starts after the pair.
                    state = ScanState::BlockComment;
                    pos += 2;
                } else {
                    // A full statement buffer ends the statement, and the byte that
                    // found it full is lost, just as the semicolon is.
                    if (c == ';' || length == kMaxStatementLength) {
                        statement[length] = '\0';
                        ParseStatement(statement, handler, observer);
                        length = 0;
                    } else {
                        statement[length++] = c;
                    }
                    pos += 1;
                }
                break;
            case ScanState::LineComment:
                if (c == '\n') {
                    state = ScanState::Text;
                }
                pos += 1;
                break;
            case ScanState::BlockComment:
                if (c == '*' && next == '/') {
                    state = ScanState::Text;
                    pos += 2;
                } else {
                    pos += 1;
                }
                break;
        }
    }
    // Text after the last semicolon is an unfinished statement and sets nothing.
    const std::string_view rest(statement, length);
    if (observer != nullptr && observer->unfinished &&
        !std::all_of(rest.begin(), rest.end(), IsKeyBlank)) {
        observer->unfinished(rest);
    }
}

void ParseStatement(const char* text, const StatementHandler& handler,
                    const CalibrationReadObserver* observer) {
    char key[kMaxKeyLength + 1];
    std::size_t keyLength = 0;
    std::uint32_t value = 0;
    bool inValue = false;
    const char* valueText = nullptr;
    bool hex = false;
    char previous = '\0';
    for (const char* p = text; *p != '\0'; previous = *p, ++p) {
        const char c = *p;
        if (!inValue) {
            if (c == '=') {
                inValue = true;
                valueText = p + 1;
            } else if (!IsKeyBlank(c) && keyLength < kMaxKeyLength) {
                key[keyLength++] = c;
            }
            continue;
        }
        if ((c == 'x' || c == 'X') && previous == '0') {
            // The prefix only switches the base; digits read so far carry on.
            hex = true;
        } else if (hex && HexDigitValue(c) >= 0) {
            value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
        } else if (!hex && c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
    }
    if (inValue) {
        if (observer != nullptr && observer->statement) {
            observer->statement(std::string_view(key, keyLength), valueText, value);
        }
        handler(std::string_view(key, keyLength), value);
    }
}

}  // namespace

void ParseCalibrationStatement(const char* text, const StatementHandler& handler) {
    ParseStatement(text, handler, nullptr);
}

void ReadCalibrationText(std::string_view text, const StatementHandler& handler,
                         const CalibrationReadObserver* observer) {
    ScanStatements(text, handler, observer);
}

int ReadCalibrationFile(std::FILE* stream, const StatementHandler& handler,
                        const CalibrationReadObserver* observer) {
    std::string data;
    const bool bRead = ReadWholeStream(stream, data, {kMaxCalibrationFileBytes});
    // Closing a stream that was only read cannot lose data; keep the reason of
    // a failed read for the caller's message.
    const int savedErrno = errno;
    std::fclose(stream);
    errno = savedErrno;
    if (!bRead) {
        return 0;
    }
    ScanStatements(data, handler, observer);
    return 1;
}

int LoadCalibrationFile(const char* path, const StatementHandler& handler,
                        const CalibrationReadObserver* observer) {
    std::string data;
    if (!ReadWholeFile(path, data, {kMaxCalibrationFileBytes})) {
        return 0;
    }
    ScanStatements(data, handler, observer);
    return 1;
}
