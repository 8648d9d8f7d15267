// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnCalibration/ThrottleCalibrationData.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calfile/TestSupport.h"

namespace {

using Image = std::array<std::uint8_t, kThrottleImageSize>;

// Every field different, and every right/left pair apart, so that a swapped or
// misplaced field shows.
constexpr ThrottleCalibrationData kDistinct{
    .FW_Checksum = 0x00123456,
    .SerialNum = 0x89ABCDEF,
    .TestPrgStatus = 0x5A,
    .TrimCenDZ = 0x01,
    .Standard_DZ_SX = 0x02,
    .Standard_DZ_SY = 0x03,
    .Standard_DZ_T = 0x04,
    .Standard_DZ_LT = 0x05,
    .Standard_DZ_RT = 0x06,
    .Idle_Btn_Start = 0x1234,
    .Idle_Btn_Stop = 0x2345,
    .Initial_Min_SX = 0x3456,
    .Initial_Min_SY = 0x4567,
    .Initial_Min_T = 0x5678,
    .Initial_Min_LT = 0x6789,
    .Initial_Min_RT = 0x789A,
    .IdleSize_LT = 0x89AB,
    .IdleSize_RT = 0x9ABC,
    .MultShifts_SX = 0x07,
    .MultShifts_SY = 0x08,
    .MultShifts_T = 0x09,
    .MultShifts_LT = 0x0A,
    .MultShifts_RT = 0x0B,
    .MultInit_SXP = 0x81,
    .MultInit_SXN = 0x82,
    .MultInit_SYP = 0x83,
    .MultInit_SYN = 0x84,
    .MultInit_TP = 0x85,
    .MultInit_TN = 0x86,
    .MultInit_LT = 0x87,
    .MultInit_RT = 0x88,
    .Center_Area = 0xABCD,
    .Center_Reduc = 0x0C,
    .Center_Shift = 0x0D,
    .Center_BM = 0x0E,
    .nIdle_Btn_Start_Ratio = INT32_MIN,
    .nIdle_Btn_Stop_Ratio = 66,
};

constexpr char kDistinctFile[] = R"(/*
  Orvik Vyrn Throttle Calibration Tool - Output/Configuration file.
*/


FW_Checksum    = 0x00123456; // 00..02
SerialNum      = 0x89ABCDEF; // 03..06
TestPrgStatus  = 0x5A;   // 07

TrimCenDZ      = 0x01;   // 18

Standard_DZ_SX = 0x02;   // 20
Standard_DZ_SY = 0x03;   // 21
Standard_DZ_T  = 0x04;   // 22
Standard_DZ_RT = 0x06;   // 23
Standard_DZ_LT = 0x05;   // 24

Idle_Btn_Start = 0x1234; // 26-27
Idle_Btn_Stop  = 0x2345; // 28-29

Initial_Min_SX = 0x3456; // 30-31
Initial_Min_SY = 0x4567; // 32-33
Initial_Min_T  = 0x5678; // 34-35
Initial_Min_RT = 0x789A; // 36-37
Initial_Min_LT = 0x6789; // 38-39

IdleSize_RT    = 0x9ABC; // 40-41
IdleSize_LT    = 0x89AB; // 42-43

MultShifts_SX  = 0x07;   // 44
MultShifts_SY  = 0x08;   // 45
MultShifts_T   = 0x09;   // 46
MultShifts_RT  = 0x0B;   // 47
MultShifts_LT  = 0x0A;   // 48

MultInit_SXP   = 0x81;   // 50
MultInit_SXN   = 0x82;   // 51
MultInit_SYP   = 0x83;   // 52
MultInit_SYN   = 0x84;   // 53
MultInit_TP    = 0x85;   // 54
MultInit_TN    = 0x86;   // 55
MultInit_RT    = 0x88;   // 56
MultInit_LT    = 0x87;   // 57

Center_Area    = 0xABCD; // 58-59

Center_Reduc   = 0x0C;   // 60
Center_Shift   = 0x0D;   // 61
Center_BM      = 0x0E;   // 62

nIdle_Btn_Start_Ratio = -2147483648;
nIdle_Btn_Stop_Ratio  = 66;

)";

// Catches a line with the wrong layout, order (right before left), digits or
// line ends, or a writer that reports a folder that does not exist as saved.
TEST(SaveThrottleFile, WritesTheHeaderAndTheLinesByteForByte) {
    TempFolder folder;
    const std::string path = folder.File("Vyrn_Throttle_FW.txt");
    ASSERT_EQ(SaveThrottleFile(path, kDistinct), 1);
    EXPECT_EQ(ReadFileBytes(path), kDistinctFile);
    EXPECT_EQ(SaveThrottleFile(folder.File("missing/out.txt"), kDistinct), 0);
}

// Catches a key table entry that sets another field than the writer writes,
// and a ratio that does not come back through its minus sign.
TEST(SaveThrottleFile, SavedFileLoadsBackToTheSameRecord) {
    TempFolder folder;
    const std::string path = folder.File("saved.txt");
    ASSERT_EQ(SaveThrottleFile(path, kDistinct), 1);
    ThrottleCalibrationData loaded{};
    std::uint16_t wSlewXCentre = 0;
    std::uint16_t wSlewYCentre = 0;
    ASSERT_EQ(LoadThrottleFile(path.c_str(), loaded, wSlewXCentre, wSlewYCentre), 1);
    EXPECT_EQ(loaded, kDistinct);
}

struct SetterCase {
    const char* statement;
    std::map<std::string, std::int64_t> expected;
};

// Catches keys matched with their letter case, a field given more bits than
// its width, and unknown keys that change something.
TEST(SetThrottleField, StoresTheLowBitsOfTheFieldNamedIgnoringCase) {
    const SetterCase cases[] = {
        {"serialnum = 7", {{"SerialNum", 7}}},
        {"SERIALNUM = 0x1F", {{"SerialNum", 31}}},
        {"TestPrgStatus = 300", {{"TestPrgStatus", 44}}},
        {"TestPrgStatus = 0x1FF", {{"TestPrgStatus", 0xFF}}},
        {"Center_Area = 70000", {{"Center_Area", 4464}}},
        {"FW_Checksum = 0xFFFFFFFF", {{"FW_Checksum", 0xFFFFFFFF}}},
        {"nIdle_Btn_Start_Ratio = 4294967295", {{"nIdle_Btn_Start_Ratio", -1}}},
        {"Standard_DZ_lt = 3", {{"Standard_DZ_LT", 3}}},
        {"Bogus = 5", {}},
        {"SerialNumX = 5", {}},
        {"= 5", {}},
    };
    for (const SetterCase& row : cases) {
        ThrottleCalibrationData record;
        ParseCalibrationStatement(row.statement, SetThrottleField, record);
        EXPECT_EQ(NonZeroFields(record, ThrottleKeys()), row.expected)
            << "statement: " << row.statement;
    }
}

// Catches a wrong offset or byte order (the throttle is big-endian, right
// before left), unused bytes that are not zero, and defaults-file values of
// the slew minima reaching the device in place of the captured centres.
TEST(EncodeThrottleImage, PlacesEveryFieldBigEndianAndTheSlewCentresAt30To33) {
    // clang-format off
    const Image expected{
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //  0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,  // 10
        0x02, 0x03, 0x04, 0x06, 0x05, 0x00, 0x12, 0x34, 0x23, 0x45,  // 20
        0xC1, 0xC2, 0xD1, 0xD2, 0x56, 0x78, 0x78, 0x9A, 0x67, 0x89,  // 30
        0x9A, 0xBC, 0x89, 0xAB, 0x07, 0x08, 0x09, 0x0B, 0x0A, 0x00,  // 40
        0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x88, 0x87, 0xAB, 0xCD,  // 50
        0x0C, 0x0D, 0x0E,                                            // 60
    };
    // clang-format on
    Image image;
    image.fill(0xEE);
    EncodeThrottleImage(kDistinct, 0xC1C2, 0xD1D2, image);
    EXPECT_EQ(image, expected);
}

// Catches a decode that reads a wrong offset or byte order, that keeps the top
// byte of the 24-bit checksum, or that takes TestPrgStatus or the ratios from
// the image.
TEST(DecodeThrottleImage, ReadsEveryFieldButTestPrgStatusAndTheRatios) {
    Image image;
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i + 1);
    }
    ThrottleCalibrationData record = kDistinct;
    DecodeThrottleImage(image, record);
    const ThrottleCalibrationData expected{
        .FW_Checksum = 0x010203,
        .SerialNum = 0x04050607,
        .TestPrgStatus = 0x5A,
        .TrimCenDZ = 0x13,
        .Standard_DZ_SX = 0x15,
        .Standard_DZ_SY = 0x16,
        .Standard_DZ_T = 0x17,
        .Standard_DZ_LT = 0x19,
        .Standard_DZ_RT = 0x18,
        .Idle_Btn_Start = 0x1B1C,
        .Idle_Btn_Stop = 0x1D1E,
        .Initial_Min_SX = 0x1F20,
        .Initial_Min_SY = 0x2122,
        .Initial_Min_T = 0x2324,
        .Initial_Min_LT = 0x2728,
        .Initial_Min_RT = 0x2526,
        .IdleSize_LT = 0x2B2C,
        .IdleSize_RT = 0x292A,
        .MultShifts_SX = 0x2D,
        .MultShifts_SY = 0x2E,
        .MultShifts_T = 0x2F,
        .MultShifts_LT = 0x31,
        .MultShifts_RT = 0x30,
        .MultInit_SXP = 0x33,
        .MultInit_SXN = 0x34,
        .MultInit_SYP = 0x35,
        .MultInit_SYN = 0x36,
        .MultInit_TP = 0x37,
        .MultInit_TN = 0x38,
        .MultInit_LT = 0x3A,
        .MultInit_RT = 0x39,
        .Center_Area = 0x3B3C,
        .Center_Reduc = 0x3D,
        .Center_Shift = 0x3E,
        .Center_BM = 0x3F,
        .nIdle_Btn_Start_Ratio = INT32_MIN,
        .nIdle_Btn_Stop_Ratio = 66,
    };
    EXPECT_EQ(record, expected);

    // What a calibration writes comes back unchanged through a decode.
    Image written = image;
    std::fill(written.begin(), written.begin() + kThrottleFirstWrittenAddress, 0);
    written[19] = written[25] = written[49] = 0;
    ThrottleCalibrationData decoded{};
    DecodeThrottleImage(written, decoded);
    Image encoded;
    EncodeThrottleImage(decoded, 0x1F20, 0x2122, encoded);
    EXPECT_EQ(encoded, written);
}

struct DefaultsCase {
    const char* name;
    const char* fileContent;  // nullptr: no file; "": a folder of that name
    ThrottleCalibrationData expected;
    bool messageShown;
};

// Catches start values that are not reset before the file, a message with
// the wrong text or caption, a message when the file loaded, and a defaults
// file that cannot be read passing for loaded.
TEST(LoadThrottleDefaults, StartsFromZeroAndTheRatiosThenAppliesTheFile) {
    const ThrottleCalibrationData startValues{.nIdle_Btn_Start_Ratio = 33,
                                              .nIdle_Btn_Stop_Ratio = 66};
    const DefaultsCase cases[] = {
        {"no file", nullptr, startValues, true},
        {"a folder in its place", "", startValues, true},
        {"one ratio",
         "nIdle_Btn_Start_Ratio = 50;",
         {.nIdle_Btn_Start_Ratio = 50, .nIdle_Btn_Stop_Ratio = 66},
         false},
        {"slew minima and a key twice",
         "Initial_Min_SX = 0x1234; Center_BM = 1; center_bm = 2;",
         {.Initial_Min_SX = 0x1234,
          .Center_BM = 2,
          .nIdle_Btn_Start_Ratio = 33,
          .nIdle_Btn_Stop_Ratio = 66},
         false},
    };
    for (const DefaultsCase& row : cases) {
        TempFolder folder;
        PlaceDefaultsFile(folder.Path() / kThrottleDefaultsFileName, row.fileContent);
        ScopedWorkingDirectory inFolder(folder.Path());
        ThrottleCalibrationData record = kDistinct;
        std::uint16_t wSlewXCentre = 0x1111;
        std::uint16_t wSlewYCentre = 0x2222;
        MessageLog messages;
        LoadThrottleDefaults(record, wSlewXCentre, wSlewYCentre,
                             [&](const std::string& text, const std::string& caption,
                                 const std::string&) { messages.emplace_back(text, caption); });

        EXPECT_EQ(record, row.expected) << row.name;
        EXPECT_EQ(wSlewXCentre, 0x8000) << row.name;
        EXPECT_EQ(wSlewYCentre, 0x8000) << row.name;
        const MessageLog expectedMessages{{"Error loading vyrn_calibration.txt file.",
                                           "Tarsel Calibration Tool  (Version 1.07)"}};
        EXPECT_EQ(messages, row.messageShown ? expectedMessages : MessageLog{}) << row.name;
    }
}

// Catches a sample defaults file with a misspelt key, or one that leaves a
// key out.
TEST(ThrottleSampleDefaults, EveryKeyIsKnownAndEveryKeyIsGiven) {
    const std::vector<std::string> keys =
        StatementKeys(VYRN_SOURCE_DIR "/VyrnCalibration/vyrn_calibration.txt");
    for (const std::string& key : keys) {
        EXPECT_NE(FindCalibrationKey(ThrottleKeys(), key), nullptr) << key;
    }
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), ThrottleKeys().size());
}

}  // namespace
