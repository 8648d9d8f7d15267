// SPDX-License-Identifier: GPL-3.0-or-later
#include "calfile/CalibrationFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <fcntl.h>
#include <cerrno>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calfile/TestSupport.h"

namespace {

using Statement = std::pair<std::string, std::uint32_t>;
using Statements = std::vector<Statement>;

StatementHandler Recorder(Statements& calls) {
    return [&calls](std::string_view key, std::uint32_t value) {
        calls.emplace_back(std::string(key), value);
    };
}

struct StatementCase {
    std::string text;
    Statements expected;
};

// Reads each case's text as a whole file and compares the statements handed
// on; read again with an observer, which must see every statement the handler
// gets and change nothing.
void ExpectStatementsRead(std::span<const StatementCase> cases) {
    for (const StatementCase& row : cases) {
        Statements calls;
        std::FILE* stream = StreamOf(row.text);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(ReadCalibrationFile(stream, Recorder(calls)), 1) << "file: " << row.text;
        EXPECT_EQ(calls, row.expected) << "file: " << row.text;

        Statements observedCalls, observed;
        const CalibrationReadObserver observer{
            [&](std::string_view key, std::string_view, std::uint32_t value) {
                observed.emplace_back(std::string(key), value);
            },
            [](std::string_view) {}};
        EXPECT_EQ(ReadCalibrationFile(StreamOf(row.text), Recorder(observedCalls), &observer), 1);
        EXPECT_EQ(observedCalls, row.expected) << "file: " << row.text;
        EXPECT_EQ(observed, row.expected) << "file: " << row.text;
    }
}

// Catches a parser that misreads a value (hex switch, ignored characters,
// 32-bit wrap) or a key (blanks, the 99-character cut), or that hands over a
// statement without an equals sign.
TEST(ParseCalibrationStatement, ReadsKeyAndValueByTheValueRules) {
    const std::string longKey(120, 'K');
    const StatementCase cases[] = {
        {"SerialNum = 0x1F", {{"SerialNum", 31}}},
        {"SerialNum = 0X1F", {{"SerialNum", 31}}},
        {"SerialNum = 0xfF", {{"SerialNum", 255}}},
        {"SerialNum = X1F", {{"SerialNum", 1}}},
        {"SerialNum = 0 x1F", {{"SerialNum", 1}}},
        {"SerialNum = 1F", {{"SerialNum", 1}}},
        {"SerialNum = -5", {{"SerialNum", 5}}},
        {"SerialNum = 1 2 3", {{"SerialNum", 123}}},
        {"SerialNum = 1 0x10", {{"SerialNum", 2576}}},
        {"SerialNum = 0x0x10", {{"SerialNum", 16}}},
        {"SerialNum = 0xG1", {{"SerialNum", 1}}},
        {"SerialNum = \x80\xFF"
         "7",
         {{"SerialNum", 7}}},
        {"SerialNum =", {{"SerialNum", 0}}},
        {"SerialNum = 1 = 2", {{"SerialNum", 12}}},
        {"SerialNum = 4294967297", {{"SerialNum", 1}}},
        {"SerialNum = 0x1FFFFFFFF", {{"SerialNum", 0xFFFFFFFF}}},
        {"Serial Num = 7", {{"SerialNum", 7}}},
        {"\r\n\tSerial\tNum\r\n = 7", {{"SerialNum", 7}}},
        {longKey + " = 3", {{std::string(99, 'K'), 3}}},
        {"= 5", {{"", 5}}},
        {"SerialNum 5", {}},
        {"", {}},
    };
    for (const StatementCase& row : cases) {
        Statements calls;
        ParseCalibrationStatement(row.text.c_str(), Recorder(calls));
        EXPECT_EQ(calls, row.expected) << "statement: " << row.text;
    }
}

// Catches a scanner that gets comments, statement ends or the statement limit
// wrong: comments inside keys, "/*/" closing too early, nested openings, text
// after the last semicolon, NUL bytes and the 511-character buffer.
TEST(ReadCalibrationFile, SeparatesCommentsFromStatements) {
    const std::string blanks505(505, ' ');
    const std::string statement511 = "A=" + std::string(508, ' ') + "7";
    const std::string statement512 = "A=" + std::string(509, ' ') + "7";
    const StatementCase cases[] = {
        {"", {}},
        {"/* only */ // comments", {}},
        {"Serial/* inside */Num = 9;", {{"SerialNum", 9}}},
        {"Serial// inside\nNum = 9;", {{"SerialNum", 9}}},
        {"/*/ A = 1; */ B = 2;", {{"B", 2}}},
        {"/* /* */ A = 1; */ B = 2;", {{"A", 1}, {"*/B", 2}}},
        {"// /* still a line comment\nA = 1;", {{"A", 1}}},
        {"/* // */ A = 1;", {{"A", 1}}},
        {"A = 0x12/3;", {{"A", 0x123}}},
        {"A = 1; B = 2", {{"A", 1}}},
        {"A = 1;/", {{"A", 1}}},
        {"A = 1; /* B = 2;", {{"A", 1}}},
        {";;; A = 1;;", {{"A", 1}}},
        {"A = 1\r\n;\r\nB = 2;\r\n", {{"A", 1}, {"B", 2}}},
        {"A = 1 B = 2;", {{"A", 12}}},
        {"A = 0x1 B = 2;", {{"A", 0x1B2}}},
        {"B = 2; b = 3;", {{"B", 2}, {"b", 3}}},
        {std::string("A = 1\0 2; B = 3;", 16), {{"A", 1}, {"B", 3}}},
        {std::string("Ser\0ialNum = 5;", 15), {}},
        {blanks505 + "SerialNum = 9;", {{"um", 9}}},
        {statement511 + ";", {{"A", 7}}},
        {statement512 + ";", {{"A", 0}}},
    };
    ExpectStatementsRead(cases);
}

// Catches an observer handed another text than the value as it stands in the
// file, or told of an unfinished statement where only blanks or comments
// follow the last semicolon (or not told of one where text does).
TEST(ReadCalibrationFile, ObserverSeesTheValueTextAndTheUnfinishedStatement) {
    const struct {
        std::string text;
        std::vector<std::string> valueTexts;
        std::vector<std::string> unfinished;
    } cases[] = {
        {"A = 0x1F ;B=;", {" 0x1F ", ""}, {}}, {"A = 1z; B = 2", {" 1z"}, {" B = 2"}},
        {"A = 1; B", {" 1"}, {" B"}},          {"A = 1; /* B = 2 */ \r\n\t// C = 3", {" 1"}, {}},
        {"A = /* none */ 3;", {"  3"}, {}},
    };
    for (const auto& row : cases) {
        std::vector<std::string> valueTexts, unfinished;
        const CalibrationReadObserver observer{
            [&](std::string_view, std::string_view valueText, std::uint32_t) {
                valueTexts.emplace_back(valueText);
            },
            [&](std::string_view text) { unfinished.emplace_back(text); }};
        EXPECT_EQ(ReadCalibrationFile(
                      StreamOf(row.text), [](std::string_view, std::uint32_t) {}, &observer),
                  1);
        EXPECT_EQ(valueTexts, row.valueTexts) << "file: " << row.text;
        EXPECT_EQ(unfinished, row.unfinished) << "file: " << row.text;
    }
}

// Catches a reader that leaks the caller's stream, or that reports a file it
// could not read as loaded (a directory opens but does not read).
TEST(ReadCalibrationFile, ClosesTheStreamAndFailsWhenTheFileCannotBeRead) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows neither opens a folder as a stream nor tells a closed descriptor";
#else
    TempFolder folder;
    std::FILE* readable = std::fopen(folder.File("defaults.txt").c_str(), "w+b");
    ASSERT_NE(readable, nullptr);
    const int readableFd = fileno(readable);
    EXPECT_EQ(ReadCalibrationFile(readable, [](std::string_view, std::uint32_t) {}), 1);
    EXPECT_EQ(fcntl(readableFd, F_GETFD), -1);

    std::FILE* directory = std::fopen(folder.Path().c_str(), "rb");
    ASSERT_NE(directory, nullptr);
    const int directoryFd = fileno(directory);
    Statements calls;
    errno = 0;
    EXPECT_EQ(ReadCalibrationFile(directory, Recorder(calls)), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(fcntl(directoryFd, F_GETFD), -1);
    EXPECT_TRUE(calls.empty());

    errno = 0;
    EXPECT_EQ(LoadCalibrationFile(folder.File("missing.txt").c_str(), Recorder(calls)), 0);
    EXPECT_EQ(errno, ENOENT);
#endif
}

// Catches a byte-order mark glued to the first key (its statement is lost),
// or one passed over anywhere but at the very start.
TEST(ReadCalibrationFile, PassesOverOneByteOrderMarkAtTheStart) {
    const std::string mark = "\xEF\xBB\xBF";
    const StatementCase cases[] = {
        {mark + "SerialNum = 9;", {{"SerialNum", 9}}},
        {mark + "/* title */\nA = 1;", {{"A", 1}}},
        {mark + mark + "A = 1;", {{mark + "A", 1}}},
        {"A = 1;" + mark + "B = 2;", {{"A", 1}, {mark + "B", 2}}},
        {" " + mark + "A = 1;", {{mark + "A", 1}}},
        {"\xEF\xBB" "A = 1;", {{"\xEF\xBB" "A", 1}}},
        {mark, {}},
    };
    ExpectStatementsRead(cases);
}

// Catches a read without bound: /dev/zero or a huge file runs until memory is
// gone. A file of exactly the bound loads whole, one byte more fails as
// unreadable ("File too large") with nothing set.
TEST(ReadCalibrationFile, LoadsAtMostTheBound) {
    TempFolder folder;
    const std::string lastStatement = "A = 1;";
    struct Case {
        std::string path;
        std::size_t size;  // of the file made there; 0: the path exists already
        bool loads;
    };
    const Case cases[] = {
        {folder.File("at-bound.txt"), kMaxCalibrationFileBytes, true},
        {folder.File("one-more.txt"), kMaxCalibrationFileBytes + 1, false},
#ifndef _WIN32  // Windows has no endless device file
        {"/dev/zero", 0, false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.size > 0) {
            WriteFileBytes(c.path, std::string(c.size - lastStatement.size(), ' ') + lastStatement);
        }
        Statements calls;
        errno = 0;
        EXPECT_EQ(LoadCalibrationFile(c.path.c_str(), Recorder(calls)), c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_EQ(calls, (Statements{{"A", 1}}));
        } else {
            EXPECT_EQ(errno, EFBIG);
            EXPECT_TRUE(calls.empty());
        }
    }
}

// Catches a reader that crashes (an uncaught allocation failure) on a file
// larger than the memory it may use: the bound refuses it first.
TEST(ReadCalibrationFile, FileLargerThanMemoryFailsWithoutCrashing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit on a process's address space (setrlimit)";
#else
    TempFolder folder;
    const std::string path = folder.File("huge.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const bool sparse = ftruncate(fileno(file), off_t{8} << 30) == 0;
    std::fclose(file);
    if (!sparse) {
        GTEST_SKIP() << "this file system cannot hold an 8 GiB sparse file";
    }
    const int status = RunInChild([&] {
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            return 3;
        }
        const int result =
            LoadCalibrationFile(path.c_str(), [](std::string_view, std::uint32_t) {});
        return result == 0 && errno == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
#endif
}

}  // namespace
