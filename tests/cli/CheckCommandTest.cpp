// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"
#include "calfile/TestSupport.h"
#include "cli/CheckCommand.h"
#include "cli/RunVyrncal.h"

namespace {

class VyrncalCheckTest : public testing::Test {
protected:
    // A file holding every throttle key, as the tool's writer writes it, with
    // text after it.
    std::string ThrottleFileWith(const std::string& tail) const {
        ThrottleCalibrationData record{};
        record.SerialNum = 0x01020304;
        record.Center_Area = 0x1234;
        record.nIdle_Btn_Stop_Ratio = 70;
        EXPECT_EQ(SaveThrottleFile(m_file, record), 1);
        WriteFileBytes(m_file, ReadFileBytes(m_file) + tail);
        return m_file;
    }

    TempFolder m_folder;
    const std::string m_file = m_folder.File("throttle.txt");
};

struct WarningCase {
    const char* what;
    std::string tail;      // after a file with every key
    std::string warnings;  // standard error, each line after the file's name
};

// Catches what the tool takes without a word and check does not tell: values
// that are no number, values cut to their field's width (also past 32 bits),
// a dropped last statement; and warnings where there is nothing wrong (the
// writer's own file, a comment after the last statement, hex in either case),
// which would make --strict useless. --strict must turn any of them into
// status 3 and leave the fields on standard output as they are.
TEST_F(VyrncalCheckTest, WarnsOfWhatTheLoadPassesOver) {
    const WarningCase cases[] = {
        {"the writer's own file", "", ""},
        {"a comment after the last statement", "Center_BM = 0XfF; // the end\n/* more */", ""},
        {"no number", "Center_BM = 1z;\nMultInit_TP = ;\nMultInit_TN = -3;",
         "warning: Center_BM = \"1z\" is no number; the tool reads 1\n"
         "warning: MultInit_TP = \"\" is no number; the tool reads 0\n"
         "warning: MultInit_TN = \"-3\" is no number; the tool reads 3\n"},
        {"cut", "Center_BM = 0x1FF; Center_Area = 65536; SerialNum = 4294967296;",
         "warning: Center_BM = 0x1FF does not fit in 8 bits; the tool keeps 255\n"
         "warning: Center_Area = 65536 does not fit in 16 bits; the tool keeps 0\n"
         "warning: SerialNum = 4294967296 does not fit in 32 bits; the tool keeps 0\n"},
        {"a ratio at its widest", "nIdle_Btn_Start_Ratio = 4294967295;", ""},
        {"no semicolon", "Center_BM = 5\n\t",
         "warning: the last statement has no \";\" and is dropped: \"Center_BM = 5\"\n"},
        {"control bytes", "Center_BM = \x1B[2J;",
         "warning: Center_BM = \"\\x1B[2J\" is no number; the tool reads 2\n"},
    };
    for (const WarningCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string file = ThrottleFileWith(row.tail);
        std::string expected;
        std::string_view rest = row.warnings;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n') + 1;
            expected += file + ": " + std::string(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        const RunResult plain = RunVyrncal(m_folder, {"check", "throttle", file});
        EXPECT_EQ(plain.exitCode, kExitDone);
        EXPECT_EQ(plain.err, expected);
        const RunResult strict = RunVyrncal(m_folder, {"check", "--strict", "throttle", file});
        EXPECT_EQ(strict.exitCode, expected.empty() ? kExitDone : kExitWarned);
        EXPECT_EQ(strict.out, plain.out);
        EXPECT_EQ(strict.err, plain.err);
    }
}

// Catches an unbounded list of unknown keys (a file of random bytes gave tens
// of thousands of lines), a count that is off by the listed ones, a file of
// the other tool's not told as such, and keys the file lacks not named.
TEST_F(VyrncalCheckTest, ListsTwentyUnknownKeysThenTellsTheRest) {
    std::string text;
    for (int i = 0; i < 23; ++i) {
        text += "Unknown" + std::to_string(i) + " = 1;\n";
    }
    const std::string file = m_folder.File("unknown.txt");
    WriteFileBytes(file, text);
    const RunResult run = RunVyrncal(m_folder, {"check", "joystick", file, "--strict"});
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += file + ": unknown key \"Unknown" + std::to_string(i) + "\"\n";
    }
    expected += file + ": 3 more unknown keys\n" + file +
                ": warning: no value for Initial_Pos_X, Initial_Pos_Y, Edge_Size, Edge_Reduc, "
                "Edge_Shift, Edge_BM, MultInit_XN, MultInit_XP, MultInit_YN, MultInit_YP, "
                "Center_Area, Center_Reduc, Center_Shift, Center_BM: their start value is used\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.exitCode, kExitWarned);

    // The throttle's own file, read as the joystick's: its keys all unknown
    // but the four the tools share.
    const std::string throttle = ThrottleFileWith("");
    const RunResult other = RunVyrncal(m_folder, {"check", "joystick", throttle});
    EXPECT_EQ(other.exitCode, kExitDone);
    EXPECT_NE(other.err.find(throttle + ": 13 more unknown keys\n" + throttle +
                             ": warning: looks like a throttle file: 33 of its keys are the "
                             "throttle tool's\n" +
                             throttle +
                             ": warning: no value for Initial_Pos_X, Initial_Pos_Y, Edge_Size, "
                             "Edge_Reduc, Edge_Shift, Edge_BM, MultInit_XN, MultInit_XP, "
                             "MultInit_YN, MultInit_YP: their start value is used\n"),
              std::string::npos)
        << other.err;
}

// Catches --hex values in another width than the writer's (a byte field in
// four digits, FW_Checksum in six) and ratios printed in hex.
TEST_F(VyrncalCheckTest, HexPrintsTheValuesAsTheWriterDoes) {
    const std::string file = ThrottleFileWith("");
    const RunResult run = RunVyrncal(m_folder, {"check", "throttle", "--hex", file});
    EXPECT_EQ(run.exitCode, kExitDone);
    const std::string expectedLines[] = {
        "FW_Checksum = 0x00000000\n",  "SerialNum = 0x01020304\n",    "TestPrgStatus = 0x00\n",
        "Idle_Btn_Start = 0x0000\n",   "Center_Area = 0x1234\n",      "Center_BM = 0x00\n",
        "nIdle_Btn_Start_Ratio = 0\n", "nIdle_Btn_Stop_Ratio = 70\n",
    };
    for (const std::string& line : expectedLines) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    const JoystickCalibrationData joystick{.Initial_Pos_X = 0xABC, .Edge_Reduc = 0x7};
    const std::string joystickFile = m_folder.File("joystick.txt");
    ASSERT_EQ(SaveJoystickFile(joystickFile, joystick), 1);
    EXPECT_EQ(RunVyrncal(m_folder, {"check", "joystick", joystickFile, "--hex"}).out,
              "Initial_Pos_X = 0x0ABC\nInitial_Pos_Y = 0x0000\nEdge_Size = 0x0000\n"
              "Edge_Reduc = 0x07\nEdge_Shift = 0x00\nEdge_BM = 0x00\nMultInit_XN = 0x00\n"
              "MultInit_XP = 0x00\nMultInit_YN = 0x00\nMultInit_YP = 0x00\n"
              "Center_Area = 0x0000\nCenter_Reduc = 0x00\nCenter_Shift = 0x00\n"
              "Center_BM = 0x00\n");
}

// Catches a table whose lines hold another count of bytes, lose the last
// short line, or carry addresses that are not those of the EEPROM.
TEST_F(VyrncalCheckTest, ImageTableHasSixteenBytesALineWithTheirAddress) {
    const std::string file = ThrottleFileWith("Standard_DZ_SX = 0x5A; Center_BM = 0xC3;");
    const RunResult run = RunVyrncal(m_folder, {"image", "throttle", file, "--table"});
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(run.out,
              "  0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              " 16: 00 00 00 00 5A 00 00 00 00 00 00 00 00 00 80 00\n"
              " 32: 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              " 48: 00 00 00 00 00 00 00 00 00 00 12 34 00 00 C3\n");
}

}  // namespace
