// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnCalibration/ThrottleCalibrationData.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "calfile/CalibrationWriter.h"
#include "calfile/LoadFailure.h"
#include "fileio/FileSave.h"

namespace {

using Data = ThrottleCalibrationData;
using Key = CalibrationKey<Data>;

// Ties each text file key to its record member. The loaders reach a field only through this table,
// so a new member needs an entry here and a line in FormatThrottleFile to survive a save and a
// load. The size is spelled out: one entry too many does not compile, one too few would leave an
// empty element at the end.
constexpr std::array<Key, 37> kThrottleKeys{{
    {"FW_Checksum", &Data::FW_Checksum},
    {"SerialNum", &Data::SerialNum},
    {"TestPrgStatus", &Data::TestPrgStatus},
    {"TrimCenDZ", &Data::TrimCenDZ},
    {"Standard_DZ_SX", &Data::Standard_DZ_SX},
    {"Standard_DZ_SY", &Data::Standard_DZ_SY},
    {"Standard_DZ_T", &Data::Standard_DZ_T},
    {"Standard_DZ_LT", &Data::Standard_DZ_LT},
    {"Standard_DZ_RT", &Data::Standard_DZ_RT},
    {"Idle_Btn_Start", &Data::Idle_Btn_Start},
    {"Idle_Btn_Stop", &Data::Idle_Btn_Stop},
    {"Initial_Min_SX", &Data::Initial_Min_SX},
    {"Initial_Min_SY", &Data::Initial_Min_SY},
    {"Initial_Min_T", &Data::Initial_Min_T},
    {"Initial_Min_LT", &Data::Initial_Min_LT},
    {"Initial_Min_RT", &Data::Initial_Min_RT},
    {"IdleSize_LT", &Data::IdleSize_LT},
    {"IdleSize_RT", &Data::IdleSize_RT},
    {"MultShifts_SX", &Data::MultShifts_SX},
    {"MultShifts_SY", &Data::MultShifts_SY},
    {"MultShifts_T", &Data::MultShifts_T},
    {"MultShifts_LT", &Data::MultShifts_LT},
    {"MultShifts_RT", &Data::MultShifts_RT},
    {"MultInit_SXP", &Data::MultInit_SXP},
    {"MultInit_SXN", &Data::MultInit_SXN},
    {"MultInit_SYP", &Data::MultInit_SYP},
    {"MultInit_SYN", &Data::MultInit_SYN},
    {"MultInit_TP", &Data::MultInit_TP},
    {"MultInit_TN", &Data::MultInit_TN},
    {"MultInit_LT", &Data::MultInit_LT},
    {"MultInit_RT", &Data::MultInit_RT},
    {"Center_Area", &Data::Center_Area},
    {"Center_Reduc", &Data::Center_Reduc},
    {"Center_Shift", &Data::Center_Shift},
    {"Center_BM", &Data::Center_BM},
    {"nIdle_Btn_Start_Ratio", &Data::nIdle_Btn_Start_Ratio},
    {"nIdle_Btn_Stop_Ratio", &Data::nIdle_Btn_Stop_Ratio},
}};

// The EEPROM keeps every right/left pair right first, the record left first.
using ImageField = ThrottleImagePlace;

// Encoding and decoding both walk this table, which keeps the two directions in step. A value's
// width comes from its member, so Center_Area at 58 takes bytes 58 and 59 and Center_Reduc follows
// at 60. Five keys are absent: FW_Checksum, SerialNum and TestPrgStatus lie below the first
// written address, and the two ratios have no place in the EEPROM.
constexpr std::array<ImageField, 32> kWrittenFields{{
    {18, &Data::TrimCenDZ},      {20, &Data::Standard_DZ_SX}, {21, &Data::Standard_DZ_SY},
    {22, &Data::Standard_DZ_T},  {23, &Data::Standard_DZ_RT}, {24, &Data::Standard_DZ_LT},
    {26, &Data::Idle_Btn_Start}, {28, &Data::Idle_Btn_Stop},  {30, &Data::Initial_Min_SX},
    {32, &Data::Initial_Min_SY}, {34, &Data::Initial_Min_T},  {36, &Data::Initial_Min_RT},
    {38, &Data::Initial_Min_LT}, {40, &Data::IdleSize_RT},    {42, &Data::IdleSize_LT},
    {44, &Data::MultShifts_SX},  {45, &Data::MultShifts_SY},  {46, &Data::MultShifts_T},
    {47, &Data::MultShifts_RT},  {48, &Data::MultShifts_LT},  {50, &Data::MultInit_SXP},
    {51, &Data::MultInit_SXN},   {52, &Data::MultInit_SYP},   {53, &Data::MultInit_SYN},
    {54, &Data::MultInit_TP},    {55, &Data::MultInit_TN},    {56, &Data::MultInit_RT},
    {57, &Data::MultInit_LT},    {58, &Data::Center_Area},    {60, &Data::Center_Reduc},
    {61, &Data::Center_Shift},   {62, &Data::Center_BM},
}};

// Stops the build when an entry reaches outside addresses 18 to 62. Center_BM, one byte at 62,
// ends exactly at the image size of 63; a two-byte field there would end at 64 and fail.
// Overlapping entries are not detected.
static_assert(std::ranges::all_of(kWrittenFields, [](const ImageField& entry) {
    return entry.offset >= kThrottleFirstWrittenAddress &&
           entry.offset + FieldByteCount(entry.field) <= kThrottleImageSize;
}));

constexpr std::size_t kFwChecksumOffset = 0;
// The serial number starts at address 3, so a four-byte read of the checksum would take in its
// high byte.
constexpr std::size_t kFwChecksumBytes = 3;
constexpr std::size_t kSerialNumOffset = kThrottleSerialNumAddress;
// The same offsets as Initial_Min_SX and Initial_Min_SY in kWrittenFields, so that the captured
// centres replace exactly those two fields; the two places have to change together.
constexpr std::size_t kSlewXCentreOffset = 30;
constexpr std::size_t kSlewYCentreOffset = 32;

constexpr ByteOrder kOrder = kThrottleProfile.byteOrder;

constexpr char kFileTitle[] = "Orvik Vyrn Throttle Calibration Tool - Output/Configuration file.";

}  // namespace

std::span<const CalibrationKey<ThrottleCalibrationData>> ThrottleKeys() {
    return kThrottleKeys;
}

std::span<const ThrottleImagePlace> ThrottleWrittenPlaces() {
    return kWrittenFields;
}

// Both loaders store their statements through here, one call for each key and value.
void SetThrottleField(ThrottleCalibrationData& record, std::string_view key, std::uint32_t value) {
    SetFieldByKey(ThrottleKeys(), record, key, value);
}

// Works in three layers, each over the one before: zeros, the record's fields, then the slew
// centres. The record itself is not changed, so its Initial_Min_SX and Initial_Min_SY can differ
// afterwards from what the image holds.
void EncodeThrottleImage(const ThrottleCalibrationData& record, std::uint16_t wSlewXCentre,
                         std::uint16_t wSlewYCentre,
                         std::span<std::uint8_t, kThrottleImageSize> image) {
    // The caller's buffer may hold old data, and the loop below skips bytes that have no table
    // entry.
    std::ranges::fill(image, 0);
    for (const ImageField& entry : kWrittenFields) {
        PutUnsigned(image.subspan(entry.offset, FieldByteCount(entry.field)),
                    static_cast<std::uint32_t>(FieldValue(record, entry.field)), kOrder);
    }
    // The device takes the slew centres captured during the calibration, not
    // the values that the defaults file gave.
    PutUnsigned(image.subspan(kSlewXCentreOffset, 2), wSlewXCentre, kOrder);
    PutUnsigned(image.subspan(kSlewYCentreOffset, 2), wSlewYCentre, kOrder);
}

// Reads back what EncodeThrottleImage lays out, plus the checksum and the serial number, which an
// encoded image holds as 0. The slew centres come back as Initial_Min_SX and Initial_Min_SY.
// Fields without a place here keep what the caller's record had.
void DecodeThrottleImage(std::span<const std::uint8_t, kThrottleImageSize> image,
                         ThrottleCalibrationData& record) {
    // High byte first: 0x12, 0x34, 0x56 give 0x00123456, with the top byte of the field 0.
    record.FW_Checksum = GetUnsigned(image.subspan(kFwChecksumOffset, kFwChecksumBytes), kOrder);
    record.SerialNum =
        GetUnsigned(image.subspan(kSerialNumOffset, sizeof record.SerialNum), kOrder);
    for (const ImageField& entry : kWrittenFields) {
        StoreFieldValue(
            record, entry.field,
            GetUnsigned(image.subspan(entry.offset, FieldByteCount(entry.field)), kOrder));
    }
}

// Lines follow the EEPROM's order, right before left, unlike the key table; loading goes by key,
// so the order does not matter there. The addresses in the trailing comments are plain text and
// have to be kept equal to kWrittenFields by hand.
std::string FormatThrottleFile(const ThrottleCalibrationData& record) {
    std::string text = CalibrationFileHeader(kFileTitle);
    // The braces refuse a narrowing conversion: a field made wider than unsigned would stop the
    // build instead of reaching the format as a mismatched argument.
    AppendFormat(text, "FW_Checksum    = 0x%.8X; // 00..02\n", unsigned{record.FW_Checksum});
    AppendFormat(text, "SerialNum      = 0x%.8X; // 03..06\n", unsigned{record.SerialNum});
    AppendFormat(text, "TestPrgStatus  = 0x%.2X;   // 07\n\n", unsigned{record.TestPrgStatus});
    AppendFormat(text, "TrimCenDZ      = 0x%.2X;   // 18\n\n", unsigned{record.TrimCenDZ});
    AppendFormat(text, "Standard_DZ_SX = 0x%.2X;   // 20\n", unsigned{record.Standard_DZ_SX});
    AppendFormat(text, "Standard_DZ_SY = 0x%.2X;   // 21\n", unsigned{record.Standard_DZ_SY});
    AppendFormat(text, "Standard_DZ_T  = 0x%.2X;   // 22\n", unsigned{record.Standard_DZ_T});
    AppendFormat(text, "Standard_DZ_RT = 0x%.2X;   // 23\n", unsigned{record.Standard_DZ_RT});
    AppendFormat(text, "Standard_DZ_LT = 0x%.2X;   // 24\n\n", unsigned{record.Standard_DZ_LT});
    AppendFormat(text, "Idle_Btn_Start = 0x%.4X; // 26-27\n", unsigned{record.Idle_Btn_Start});
    AppendFormat(text, "Idle_Btn_Stop  = 0x%.4X; // 28-29\n\n", unsigned{record.Idle_Btn_Stop});
    // The record's own values, not the captured slew centres that EncodeThrottleImage puts at
    // these addresses.
    AppendFormat(text, "Initial_Min_SX = 0x%.4X; // 30-31\n", unsigned{record.Initial_Min_SX});
    AppendFormat(text, "Initial_Min_SY = 0x%.4X; // 32-33\n", unsigned{record.Initial_Min_SY});
    AppendFormat(text, "Initial_Min_T  = 0x%.4X; // 34-35\n", unsigned{record.Initial_Min_T});
    AppendFormat(text, "Initial_Min_RT = 0x%.4X; // 36-37\n", unsigned{record.Initial_Min_RT});
    AppendFormat(text, "Initial_Min_LT = 0x%.4X; // 38-39\n\n", unsigned{record.Initial_Min_LT});
    AppendFormat(text, "IdleSize_RT    = 0x%.4X; // 40-41\n", unsigned{record.IdleSize_RT});
    AppendFormat(text, "IdleSize_LT    = 0x%.4X; // 42-43\n\n", unsigned{record.IdleSize_LT});
    AppendFormat(text, "MultShifts_SX  = 0x%.2X;   // 44\n", unsigned{record.MultShifts_SX});
    AppendFormat(text, "MultShifts_SY  = 0x%.2X;   // 45\n", unsigned{record.MultShifts_SY});
    AppendFormat(text, "MultShifts_T   = 0x%.2X;   // 46\n", unsigned{record.MultShifts_T});
    AppendFormat(text, "MultShifts_RT  = 0x%.2X;   // 47\n", unsigned{record.MultShifts_RT});
    AppendFormat(text, "MultShifts_LT  = 0x%.2X;   // 48\n\n", unsigned{record.MultShifts_LT});
    AppendFormat(text, "MultInit_SXP   = 0x%.2X;   // 50\n", unsigned{record.MultInit_SXP});
    AppendFormat(text, "MultInit_SXN   = 0x%.2X;   // 51\n", unsigned{record.MultInit_SXN});
    AppendFormat(text, "MultInit_SYP   = 0x%.2X;   // 52\n", unsigned{record.MultInit_SYP});
    AppendFormat(text, "MultInit_SYN   = 0x%.2X;   // 53\n", unsigned{record.MultInit_SYN});
    AppendFormat(text, "MultInit_TP    = 0x%.2X;   // 54\n", unsigned{record.MultInit_TP});
    AppendFormat(text, "MultInit_TN    = 0x%.2X;   // 55\n", unsigned{record.MultInit_TN});
    AppendFormat(text, "MultInit_RT    = 0x%.2X;   // 56\n", unsigned{record.MultInit_RT});
    AppendFormat(text, "MultInit_LT    = 0x%.2X;   // 57\n\n", unsigned{record.MultInit_LT});
    AppendFormat(text, "Center_Area    = 0x%.4X; // 58-59\n\n", unsigned{record.Center_Area});
    AppendFormat(text, "Center_Reduc   = 0x%.2X;   // 60\n", unsigned{record.Center_Reduc});
    AppendFormat(text, "Center_Shift   = 0x%.2X;   // 61\n", unsigned{record.Center_Shift});
    AppendFormat(text, "Center_BM      = 0x%.2X;   // 62\n\n", unsigned{record.Center_BM});
    // The ratios are signed, so they are written in decimal, and they carry no address because
    // they never reach the EEPROM.
    AppendFormat(text, "nIdle_Btn_Start_Ratio = %d;\n", int{record.nIdle_Btn_Start_Ratio});
    AppendFormat(text, "nIdle_Btn_Stop_Ratio  = %d;\n\n", int{record.nIdle_Btn_Stop_Ratio});
    return text;
}

int SaveThrottleFile(const std::string& path, const ThrottleCalibrationData& record) {
    return SaveFile(path, FormatThrottleFile(record));
}

namespace {

// Common start of both loaders. Resetting the whole record keeps a key that the new file lacks
// from holding a value of an earlier load; such a field ends up 0, or at its default for a ratio.
void StartThrottleLoad(ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                       std::uint16_t& wSlewYCentre) {
    // The middle of the 16-bit scale. No statement of a file changes the centres, since
    // SetThrottleField reaches only the record.
    wSlewYCentre = kSlewCentreStart;
    wSlewXCentre = kSlewCentreStart;
    record = ThrottleCalibrationData{};
    // A ratio of 0 would put the idle button threshold at 32767 whatever the idle size. With the
    // defaults and an idle size of 1000, CalculateThrottleCalibration gets 330 + 32767 = 33097 for
    // the start and 660 + 32767 = 33427 for the stop.
    record.nIdle_Btn_Start_Ratio = kIdleBtnStartRatioDefault;
    record.nIdle_Btn_Stop_Ratio = kIdleBtnStopRatioDefault;
}

}  // namespace

int LoadThrottleFile(const char* path, ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                     std::uint16_t& wSlewYCentre, const CalibrationReadObserver* observer) {
    // Has to come before the read: it would otherwise wipe the loaded values, and a failed open
    // would leave the caller's old ones.
    StartThrottleLoad(record, wSlewXCentre, wSlewYCentre);
    return LoadCalibrationFile(path, SetThrottleField, record, observer);
}

// Has no result to return, because there is no file whose opening or reading could fail.
void LoadThrottleText(std::string_view text, ThrottleCalibrationData& record,
                      std::uint16_t& wSlewXCentre, std::uint16_t& wSlewYCentre,
                      const CalibrationReadObserver* observer) {
    StartThrottleLoad(record, wSlewXCentre, wSlewYCentre);
    ReadCalibrationText(
        text,
        [&](std::string_view key, std::uint32_t value) { SetThrottleField(record, key, value); },
        observer);
}

void LoadThrottleDefaults(ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                          std::uint16_t& wSlewYCentre, const ShowMessageFunction& showMessage) {
    // After a failure the record still holds the start values, so the caller can go on with
    // defined data.
    if (!LoadThrottleFile(kThrottleDefaultsFileName, record, wSlewXCentre, wSlewYCentre)) {
        // errno is read while the arguments are built, before showMessage runs and can change it.
        showMessage("Error loading vyrn_calibration.txt file.", kThrottleToolTitle,
                    DescribeLoadFailure(errno, kThrottleDefaultsFileName));
    }
}
