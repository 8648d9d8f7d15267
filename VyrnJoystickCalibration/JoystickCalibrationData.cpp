// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "calfile/CalibrationWriter.h"
#include "calfile/LoadFailure.h"
#include "fileio/FileSave.h"

namespace {

using Data = JoystickCalibrationData;

// Names as they stand in the calibration file. FormatJoystickFile writes the same spellings as
// literals in its format strings, so a key renamed in one place alone would no longer match when a
// saved file is loaded.
constexpr std::array<CalibrationKey<Data>, 14> kJoystickKeys{{
    {"Initial_Pos_X", &Data::Initial_Pos_X},
    {"Initial_Pos_Y", &Data::Initial_Pos_Y},
    {"Edge_Size", &Data::Edge_Size},
    {"Edge_Reduc", &Data::Edge_Reduc},
    {"Edge_Shift", &Data::Edge_Shift},
    {"Edge_BM", &Data::Edge_BM},
    {"MultInit_XN", &Data::MultInit_XN},
    {"MultInit_XP", &Data::MultInit_XP},
    {"MultInit_YN", &Data::MultInit_YN},
    {"MultInit_YP", &Data::MultInit_YP},
    {"Center_Area", &Data::Center_Area},
    {"Center_Reduc", &Data::Center_Reduc},
    {"Center_Shift", &Data::Center_Shift},
    {"Center_BM", &Data::Center_BM},
}};

using ImageField = JoystickImagePlace;

// Offset of each field within the image. Four fields take two bytes and ten take one, 4 * 2 + 10 =
// 18, so the entries fill the image with no gap or overlap: Center_Area at 13 takes bytes 13 and
// 14, and Center_Reduc follows at 15.
constexpr std::array<ImageField, 14> kImageFields{{
    {0, &Data::Initial_Pos_X},
    {2, &Data::Initial_Pos_Y},
    {4, &Data::Edge_Size},
    {6, &Data::Edge_Reduc},
    {7, &Data::Edge_Shift},
    {8, &Data::Edge_BM},
    {9, &Data::MultInit_XN},
    {10, &Data::MultInit_XP},
    {11, &Data::MultInit_YN},
    {12, &Data::MultInit_YP},
    {13, &Data::Center_Area},
    {15, &Data::Center_Reduc},
    {16, &Data::Center_Shift},
    {17, &Data::Center_BM},
}};

// Stops the build when an entry would run past the image; the last one, Center_BM, ends exactly at
// 17 + 1 = 18. Overlaps and gaps are not detected, so moving a field still means checking its
// neighbours by hand.
static_assert(std::ranges::all_of(kImageFields, [](const ImageField& entry) {
    return entry.index + FieldByteCount(entry.field) <= kJoystickImageSize;
}));

constexpr ByteOrder kOrder = kJoystickProfile.byteOrder;

constexpr char kFileTitle[] = "Orvik Vyrn Joystick Calibration Tool - Output/Configuration file.";

}  // namespace

// The span views a constant with static storage, so callers may keep it for the whole run.
std::span<const CalibrationKey<JoystickCalibrationData>> JoystickKeys() {
    return kJoystickKeys;
}

std::span<const JoystickImagePlace> JoystickImagePlaces() {
    return kImageFields;
}

void ResetJoystickData(JoystickCalibrationData& record) {
    record = JoystickCalibrationData{};
}

// Has the key and value form that LoadCalibrationFile calls back with, so both loaders store
// values through this one function.
void SetJoystickField(JoystickCalibrationData& record, std::string_view key, std::uint32_t value) {
    SetFieldByKey(JoystickKeys(), record, key, value);
}

// The width of each subspan sets how many bytes a field gets. As the table covers the whole image,
// no byte keeps its earlier content.
void EncodeJoystickImage(const JoystickCalibrationData& record,
                         std::span<std::uint8_t, kJoystickImageSize> image) {
    for (const ImageField& entry : kImageFields) {
        PutUnsigned(image.subspan(entry.index, FieldByteCount(entry.field)),
                    static_cast<std::uint32_t>(FieldValue(record, entry.field)), kOrder);
    }
}

// Walks the same table with the same byte order as EncodeJoystickImage, so encoding and then
// decoding gives back all 14 fields.
void DecodeJoystickImage(std::span<const std::uint8_t, kJoystickImageSize> image,
                         JoystickCalibrationData& record) {
    for (const ImageField& entry : kImageFields) {
        StoreFieldValue(
            record, entry.field,
            GetUnsigned(image.subspan(entry.index, FieldByteCount(entry.field)), kOrder));
    }
}

// The trailing numbers are the image offsets plus 110: Center_Area at offset 13 is shown as
// 123..124. They are typed by hand, so a change to kImageFields has to be repeated here.
std::string FormatJoystickFile(const JoystickCalibrationData& record) {
    std::string text = CalibrationFileHeader(kFileTitle);
    AppendFormat(text, "Initial_Pos_X = 0x%.4X; // 110..111\n", unsigned{record.Initial_Pos_X});
    AppendFormat(text, "Initial_Pos_Y = 0x%.4X; // 112..113\n\n", unsigned{record.Initial_Pos_Y});
    AppendFormat(text, "Edge_Size     = 0x%.4X; // 114..115\n", unsigned{record.Edge_Size});
    AppendFormat(text, "Edge_Reduc    = 0x%.2X;   // 116\n", unsigned{record.Edge_Reduc});
    AppendFormat(text, "Edge_Shift    = 0x%.2X;   // 117\n", unsigned{record.Edge_Shift});
    AppendFormat(text, "Edge_BM       = 0x%.2X;   // 118\n\n", unsigned{record.Edge_BM});
    AppendFormat(text, "MultInit_XN   = 0x%.2X;   // 119\n", unsigned{record.MultInit_XN});
    AppendFormat(text, "MultInit_XP   = 0x%.2X;   // 120\n", unsigned{record.MultInit_XP});
    AppendFormat(text, "MultInit_YN   = 0x%.2X;   // 121\n", unsigned{record.MultInit_YN});
    AppendFormat(text, "MultInit_YP   = 0x%.2X;   // 122\n\n", unsigned{record.MultInit_YP});
    AppendFormat(text, "Center_Area   = 0x%.4X; // 123..124\n", unsigned{record.Center_Area});
    AppendFormat(text, "Center_Reduc  = 0x%.2X;   // 125\n", unsigned{record.Center_Reduc});
    AppendFormat(text, "Center_Shift  = 0x%.2X;   // 126\n", unsigned{record.Center_Shift});
    AppendFormat(text, "Center_BM     = 0x%.2X;   // 127\n\n", unsigned{record.Center_BM});
    return text;
}

int SaveJoystickFile(const std::string& path, const JoystickCalibrationData& record) {
    return SaveFile(path, FormatJoystickFile(record));
}

int LoadJoystickFile(const char* path, JoystickCalibrationData& record,
                     const CalibrationReadObserver* observer) {
    // Keys absent from the file end up with the struct's initial values instead of leftovers from
    // an earlier load. The record's former content is lost even if the load then fails.
    ResetJoystickData(record);
    return LoadCalibrationFile(path, SetJoystickField, record, observer);
}

void LoadJoystickText(std::string_view text, JoystickCalibrationData& record,
                      const CalibrationReadObserver* observer) {
    ResetJoystickData(record);
    ReadCalibrationText(
        text,
        [&](std::string_view key, std::uint32_t value) { SetJoystickField(record, key, value); },
        observer);
}

// A failure is only reported through showMessage; nothing is returned, and the caller goes on with
// whatever the failed load left in the record. This matters because CalculateJoystickCalibration
// sets just six fields and leaves the other eight as loaded here.
void LoadJoystickDefaults(JoystickCalibrationData& record, const ShowMessageFunction& showMessage) {
    if (!LoadJoystickFile(kJoystickDefaultsFileName, record)) {
        showMessage("Error loading vyrnJoystickCalibration.txt file.", kJoystickToolTitle,
                    DescribeLoadFailure(errno, kJoystickDefaultsFileName));
    }
}
