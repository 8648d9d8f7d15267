// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateHome.h"
#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"
#include "calfile/TestSupport.h"
#include "cli/RunVyrncal.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/SimulatedEeprom.h"

namespace {

constexpr char kThrottleFixture[] =
    "/* a throttle file with two keys the program does not know */\n"
    "SerialNum = 0x10;\n"
    "standard_dz_rt = 3;\n"
    "nIdle_Btn_Stop_Ratio = 4294967295;\n"
    "Bogus = 1;\n"
    "\x1B[31m = 2;\n";

constexpr char kJoystickFixture[] =
    "Initial_Pos_X = 0x4000; Center_Area = 70000;\r\n"
    "SerialNum = 1;\r\n";

class VyrncalTest : public testing::Test {
protected:
    VyrncalTest() {
        WriteFileBytes(m_throttle, kThrottleFixture);
        WriteFileBytes(m_joystick, kJoystickFixture);
    }
    RunResult Run(std::vector<std::string> arguments) const {
        return RunVyrncal(m_folder, std::move(arguments));
    }

    TempFolder m_folder;
    const std::string m_throttle = m_folder.File("throttle.txt");
    const std::string m_joystick = m_folder.File("joystick.txt");
};

// Catches check output in another order, base or sign than the record's
// fields in decimal (the stop ratio is -1), start values other than the
// program's, and unknown keys that go unnamed or reach the terminal raw.
TEST_F(VyrncalTest, CheckListsEveryFieldAndNamesUnknownKeys) {
    const RunResult throttleRun = Run({"check", "throttle", m_throttle});
    EXPECT_EQ(throttleRun.exitCode, 0);
    EXPECT_EQ(throttleRun.out,
              "FW_Checksum = 0\nSerialNum = 16\nTestPrgStatus = 0\nTrimCenDZ = 0\n"
              "Standard_DZ_SX = 0\nStandard_DZ_SY = 0\nStandard_DZ_T = 0\nStandard_DZ_LT = 0\n"
              "Standard_DZ_RT = 3\nIdle_Btn_Start = 0\nIdle_Btn_Stop = 0\nInitial_Min_SX = 0\n"
              "Initial_Min_SY = 0\nInitial_Min_T = 0\nInitial_Min_LT = 0\nInitial_Min_RT = 0\n"
              "IdleSize_LT = 0\nIdleSize_RT = 0\nMultShifts_SX = 0\nMultShifts_SY = 0\n"
              "MultShifts_T = 0\nMultShifts_LT = 0\nMultShifts_RT = 0\nMultInit_SXP = 0\n"
              "MultInit_SXN = 0\nMultInit_SYP = 0\nMultInit_SYN = 0\nMultInit_TP = 0\n"
              "MultInit_TN = 0\nMultInit_LT = 0\nMultInit_RT = 0\nCenter_Area = 0\n"
              "Center_Reduc = 0\nCenter_Shift = 0\nCenter_BM = 0\nnIdle_Btn_Start_Ratio = 33\n"
              "nIdle_Btn_Stop_Ratio = -1\n");
    // The unknown keys come first, then the warnings.
    EXPECT_EQ(throttleRun.err.rfind(m_throttle + ": unknown key \"Bogus\"\n" + m_throttle +
                                        ": unknown key \"\\x1B[31m\"\n" + m_throttle +
                                        ": warning: no value for FW_Checksum, TestPrgStatus, ",
                                    0),
              0u)
        << throttleRun.err;

    const RunResult joystickRun = Run({"check", "joystick", m_joystick});
    EXPECT_EQ(joystickRun.exitCode, 0);
    EXPECT_EQ(joystickRun.out,
              "Initial_Pos_X = 16384\nInitial_Pos_Y = 0\nEdge_Size = 0\nEdge_Reduc = 0\n"
              "Edge_Shift = 0\nEdge_BM = 0\nMultInit_XN = 0\nMultInit_XP = 0\nMultInit_YN = 0\n"
              "MultInit_YP = 0\nCenter_Area = 4464\nCenter_Reduc = 0\nCenter_Shift = 0\n"
              "Center_BM = 0\n");
    EXPECT_EQ(joystickRun.err,
              m_joystick + ": unknown key \"SerialNum\"\n" + m_joystick +
                  ": warning: Center_Area = 70000 does not fit in 16 bits; the tool keeps 4464\n" +
                  m_joystick +
                  ": warning: no value for Initial_Pos_Y, Edge_Size, Edge_Reduc, Edge_Shift, "
                  "Edge_BM, MultInit_XN, MultInit_XP, MultInit_YN, MultInit_YP, Center_Reduc, "
                  "Center_Shift, Center_BM: their start value is used\n");
}

// Catches a convert that writes something else than the program's own writer
// would for the record its own load gives.
TEST_F(VyrncalTest, ConvertWritesWhatTheProgramSavesForTheLoadedRecord) {
    const std::string output = m_folder.File("out.txt");
    const std::string expected = m_folder.File("expected.txt");
    ThrottleCalibrationData record;
    std::uint16_t wSlewXCentre = 0;
    std::uint16_t wSlewYCentre = 0;
    ASSERT_EQ(LoadThrottleFile(m_throttle.c_str(), record, wSlewXCentre, wSlewYCentre), 1);
    ASSERT_EQ(SaveThrottleFile(expected, record), 1);

    const RunResult run = Run({"convert", "throttle", m_throttle, output});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileBytes(output), ReadFileBytes(expected));
}

// Catches an image with the wrong length, separators or case, or with the
// slew centres other than their start value 0x8000.
TEST_F(VyrncalTest, ImagePrintsTheEncodedImageInAddressOrder) {
    const RunResult throttleRun = Run({"image", "throttle", m_throttle});
    EXPECT_EQ(throttleRun.exitCode, 0);
    EXPECT_EQ(throttleRun.out,
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 00 "
              "00 00 00 00 80 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00\n");

    const RunResult joystickRun = Run({"image", "joystick", m_joystick});
    EXPECT_EQ(joystickRun.exitCode, 0);
    EXPECT_EQ(joystickRun.out, "00 40 00 00 00 00 00 00 00 00 00 00 00 70 11 00 00 00\n");
}

struct ExitCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string errContains;
};

// Catches bad arguments that do not end with the usage and status 2, and
// files that cannot be read or written that do not end with the reason and
// status 1.
TEST_F(VyrncalTest, ExitStatusAndReasonForBadArgumentsAndFiles) {
    const std::string& fixture = m_throttle;
    const std::string missing = m_folder.File("missing.txt");
    const ExitCase cases[] = {
        {{}, 2, "usage: vyrncal"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"check", "throttle"}, 2, "usage: vyrncal"},
        {{"check", "throttle", fixture, fixture}, 2, "usage: vyrncal"},
        {{"image", "plane", fixture}, 2, "usage: vyrncal"},
        {{"check", "throttle", missing},
         1,
         "vyrncal: cannot load " + missing + ": No such file or directory\n"},
        {{"image", "joystick", m_folder.Path().string()}, 1, "Is a directory"},
        {{"convert", "joystick", missing, m_folder.File("out.txt")}, 1, "cannot load"},
        {{"convert", "throttle", fixture, m_folder.File("missing/out.txt")},
         1,
         "vyrncal: cannot write " + m_folder.File("missing/out.txt") +
             ": No such file or directory\n"},
    };
    for (const ExitCase& row : cases) {
        const RunResult run = Run(row.arguments);
        const std::string name = row.arguments.empty() ? "no arguments" : row.arguments[0];
        EXPECT_EQ(run.exitCode, row.exitCode) << name;
        EXPECT_NE(run.err.find(row.errContains), std::string::npos) << name << ": " << run.err;
        EXPECT_EQ(run.out, "") << name;
    }

    // Without hardware, against the simulated device, whose EEPROM is erased.
    const std::string dump = m_folder.File("dump.txt");
    const RunResult simulated = Run({"dump", "joystick", dump, "--simulate"});
    EXPECT_EQ(simulated.exitCode, 0) << simulated.err;
    JoystickCalibrationData erased{};
    ASSERT_EQ(LoadJoystickFile(dump.c_str(), erased), 1);
    EXPECT_EQ(erased.Initial_Pos_X, 0xFFFF);
    EXPECT_EQ(erased.Center_BM, 0xFF);
    EXPECT_EQ(Run({"dump", "joystick", dump, "--simulated"}).exitCode, 2);

    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: vyrncal", 0), 0u);
    EXPECT_EQ(help.err, "");
}

// Catches a vyrncal --simulate that does not meet the simulated device the
// tools meet (its EEPROM kept in the state folder), and one that takes or
// replaces a file there of another size.
TEST_F(VyrncalTest, SimulatedDevicesAreSharedThroughTheStateFolder) {
    const ScopedStateHome stateHome(m_folder.Path());
    std::string reason;
    const auto tool = MakeKeptSimulatedDevice<JoystickModel>(reason);
    ASSERT_TRUE(tool) << reason;
    const std::string defaults = m_folder.File("defaults.txt");
    WriteFileBytes(defaults, "Initial_Pos_X = 0x4321; Center_BM = 0x5A;");
    const RunResult restore = Run({"restore", "joystick", defaults, "--simulate"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    // What vyrncal wrote is what the tool's next start finds.
    const auto next = MakeKeptSimulatedDevice<JoystickModel>(reason);
    ASSERT_TRUE(next) << reason;
    EXPECT_EQ(next->Eeprom()[110], 0x21);
    EXPECT_EQ(next->Eeprom()[111], 0x43);
    EXPECT_EQ(next->Eeprom()[127], 0x5A);
    EXPECT_EQ(Run({"verify", "joystick", defaults, "--simulate"}).exitCode, 0);

    const std::string path = m_folder.File("vyrn-calibration/simulated/joystick.eeprom");
    WriteFileBytes(path, "short");
    const RunResult refused = Run({"dump", "joystick", m_folder.File("out.txt"), "--simulate"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(path), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFileBytes(path), "short");
}

// Catches usage errors of the new commands taken for something to do.
TEST_F(VyrncalTest, SafetyCommandsRefuseBadArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {"restore", "throttle"},                          // no FILE
        {"restore", "throttle", m_throttle, "--force"},   // an option it does not have
        {"restore", "plane", m_throttle},                 // no such device
        {"verify", "throttle", m_throttle, "--dry-run"},  // restore's option only
        {"diff", "throttle", m_throttle},                 // one file
        {"backups", "extra"},                             // takes nothing
    };
    for (const auto& arguments : bad) {
        EXPECT_EQ(Run(arguments).exitCode, 2) << arguments[0] << " " << arguments.size();
    }
}

}  // namespace
