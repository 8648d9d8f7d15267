// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calfile/TestSupport.h"

namespace {

using Image = std::array<std::uint8_t, kJoystickImageSize>;

constexpr JoystickCalibrationData kDistinct{
    .Initial_Pos_X = 0x1234,
    .Initial_Pos_Y = 0x5678,
    .Edge_Size = 0x9ABC,
    .Edge_Reduc = 0x01,
    .Edge_Shift = 0x02,
    .Edge_BM = 0x03,
    .MultInit_XN = 0x81,
    .MultInit_XP = 0x82,
    .MultInit_YN = 0x83,
    .MultInit_YP = 0x84,
    .Center_Area = 0xDEF0,
    .Center_Reduc = 0x04,
    .Center_Shift = 0x05,
    .Center_BM = 0x06,
};

// Addresses 110 to 127; 16-bit values low byte first.
constexpr Image kDistinctImage{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x01, 0x02, 0x03,
                               0x81, 0x82, 0x83, 0x84, 0xF0, 0xDE, 0x04, 0x05, 0x06};

constexpr char kDistinctFile[] = R"(/*
  Orvik Vyrn Joystick Calibration Tool - Output/Configuration file.
*/


Initial_Pos_X = 0x1234; // 110..111
Initial_Pos_Y = 0x5678; // 112..113

Edge_Size     = 0x9ABC; // 114..115
Edge_Reduc    = 0x01;   // 116
Edge_Shift    = 0x02;   // 117
Edge_BM       = 0x03;   // 118

MultInit_XN   = 0x81;   // 119
MultInit_XP   = 0x82;   // 120
MultInit_YN   = 0x83;   // 121
MultInit_YP   = 0x84;   // 122

Center_Area   = 0xDEF0; // 123..124
Center_Reduc  = 0x04;   // 125
Center_Shift  = 0x05;   // 126
Center_BM     = 0x06;   // 127

)";

// Catches a line with the wrong layout, order, digits or line ends, or a
// writer that reports a folder that does not exist as saved.
TEST(SaveJoystickFile, WritesTheHeaderAndTheLinesByteForByte) {
    TempFolder folder;
    const std::string path = folder.File("Vyrn_Joystick_FW.txt");
    ASSERT_EQ(SaveJoystickFile(path, kDistinct), 1);
    EXPECT_EQ(ReadFileBytes(path), kDistinctFile);
    EXPECT_EQ(SaveJoystickFile(folder.File("missing/out.txt"), kDistinct), 0);
}

// Catches a key table entry that sets another field than the writer writes.
TEST(SaveJoystickFile, SavedFileLoadsBackToTheSameRecord) {
    TempFolder folder;
    const std::string path = folder.File("saved.txt");
    ASSERT_EQ(SaveJoystickFile(path, kDistinct), 1);
    JoystickCalibrationData loaded{};
    ASSERT_EQ(LoadJoystickFile(path.c_str(), loaded), 1);
    EXPECT_EQ(loaded, kDistinct);
}

struct SetterCase {
    const char* statement;
    std::map<std::string, std::int64_t> expected;
};

// Catches keys matched with their letter case, a field given more bits than
// its width, and keys of the other program's table being taken.
TEST(SetJoystickField, StoresTheLowBitsOfTheFieldNamedIgnoringCase) {
    const SetterCase cases[] = {
        {"initial_pos_x = 0x8000", {{"Initial_Pos_X", 0x8000}}},
        {"Initial_Pos_X = 0x18000", {{"Initial_Pos_X", 0x8000}}},
        {"Edge_Reduc = 0x1FF", {{"Edge_Reduc", 0xFF}}},
        {"CENTER_bm = 7", {{"Center_BM", 7}}},
        {"SerialNum = 5", {}},
        {"= 5", {}},
    };
    for (const SetterCase& row : cases) {
        JoystickCalibrationData record;
        ParseCalibrationStatement(row.statement, SetJoystickField, record);
        EXPECT_EQ(NonZeroFields(record, JoystickKeys()), row.expected)
            << "statement: " << row.statement;
    }
}

// Catches a wrong index or byte order (the joystick is little-endian), and a
// decode that is not the exact inverse of the encode.
TEST(JoystickImage, EncodesLittleEndianAndDecodesBackBothWays) {
    Image image;
    image.fill(0xEE);
    EncodeJoystickImage(kDistinct, image);
    EXPECT_EQ(image, kDistinctImage);

    JoystickCalibrationData decoded{};
    DecodeJoystickImage(kDistinctImage, decoded);
    EXPECT_EQ(decoded, kDistinct);

    Image counting;
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<std::uint8_t>(i + 1);
    }
    DecodeJoystickImage(counting, decoded);
    EncodeJoystickImage(decoded, image);
    EXPECT_EQ(image, counting);
}

struct DefaultsCase {
    const char* name;
    const char* fileContent;  // nullptr: no file; "": a folder of that name
    JoystickCalibrationData expected;
    bool messageShown;
};

// Catches a record not reset before the file, a message with the wrong text
// or caption, a message when the file loaded, and a defaults file that cannot
// be read passing for loaded.
TEST(LoadJoystickDefaults, StartsFromZeroThenAppliesTheFile) {
    const DefaultsCase cases[] = {
        {"no file", nullptr, {}, true},
        {"a folder in its place", "", {}, true},
        {"one key in lower case", "initial_pos_x = 0x8000;", {.Initial_Pos_X = 0x8000}, false},
        {"a key twice", "Edge_BM = 1; edge_bm = 2;", {.Edge_BM = 2}, false},
    };
    for (const DefaultsCase& row : cases) {
        TempFolder folder;
        PlaceDefaultsFile(folder.Path() / kJoystickDefaultsFileName, row.fileContent);
        ScopedWorkingDirectory inFolder(folder.Path());
        JoystickCalibrationData record = kDistinct;
        MessageLog messages;
        LoadJoystickDefaults(
            record, [&](const std::string& text, const std::string& caption, const std::string&) {
                messages.emplace_back(text, caption);
            });

        EXPECT_EQ(record, row.expected) << row.name;
        const MessageLog expectedMessages{{"Error loading vyrnJoystickCalibration.txt file.",
                                           "Tarsel Joystick Calibration (Version 1.10)"}};
        EXPECT_EQ(messages, row.messageShown ? expectedMessages : MessageLog{}) << row.name;
    }
}

// Catches a sample defaults file with a misspelt key, or one that leaves a
// key out.
TEST(JoystickSampleDefaults, EveryKeyIsKnownAndEveryKeyIsGiven) {
    const std::vector<std::string> keys =
        StatementKeys(VYRN_SOURCE_DIR "/VyrnJoystickCalibration/vyrnJoystickCalibration.txt");
    for (const std::string& key : keys) {
        EXPECT_NE(FindCalibrationKey(JoystickKeys(), key), nullptr) << key;
    }
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), JoystickKeys().size());
}

}  // namespace
