// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "calfile/CalibrationWriter.h"
#include "device/StatePaths.h"
#include "fileio/FileRead.h"
#include "fileio/FileSave.h"
#include "platform/os/Os.h"

namespace {

// Writes, saves, reads back and lists backups of a device's EEPROM bytes as text files. A backup
// is a block comment with a title, named fields and lines of hex bytes, followed by the
// description's dump text. BackupText produces the layout that ParseBackupHeader accepts, so the
// two must change together; the constants here are their common ground. SaveBackup builds the
// header from the bytes it is given and stores the text under an unused name, and ListBackups
// parses the files of a folder and sorts them by the time in their header.
constexpr char kFirstLine[] = "/*";
// The device's name is whatever stands between this prefix and the suffix. Changing either makes
// the backups already on disk unreadable to ParseBackupHeader.
constexpr char kTitlePrefix[] = "  Calibration backup of the ";
constexpr char kTitleSuffix[] = ", made before a calibration write.";
constexpr char kBytesPrefix[] = "  EEPROM from address ";
constexpr std::size_t kBytesPerLine = 16;
// Limits the names tried for one second: the plain one, then "-2" up to "-999".
constexpr int kMaxBackupsPerSecond = 999;

// The next line of lines, without the CR of a CR LF line end.
bool NextLine(std::istream& lines, std::string& line) {
    if (!std::getline(lines, line)) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

// A path goes into a block comment: nothing in it may end the comment or the line.
std::string CommentSafe(const std::string& text) {
    std::string safe;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20 ||
            (c == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
            safe += '?';
        } else {
            safe += c;
        }
    }
    return safe;
}

std::string Hex32(std::uint32_t value) {
    return HexValue(value, 4);
}

// Gives the text after "  key:" and its padding. The result is empty both for another field's line
// and for a field without a value, and the parser passes over both alike.
std::string FieldAfter(const std::string& line, const char* key) {
    const std::string prefix = std::string("  ") + key + ":";
    if (line.rfind(prefix, 0) != 0) {
        return {};
    }
    const std::size_t start = line.find_first_not_of(' ', prefix.size());
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::optional<std::uint32_t> ParseHex32(const std::string& text) {
    // At least one digit must follow "0x"; strtoul would take an empty rest as 0.
    if (text.size() < 3 || text.rfind("0x", 0) != 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it, so an older error would pass for one
    // of its own. The check against UINT32_MAX is for systems where unsigned long has 64 bits and
    // 0x1FFFFFFFF does not overflow.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str() + 2, &end, 16);
    if (errno != 0 || *end != '\0' || value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// "    018: 00 11 22 ..." into bytes, checking that the line starts where the
// bytes so far end.
bool ParseByteLine(const std::string& line, const BackupHeader& header,
                   std::vector<std::uint8_t>& bytes) {
    unsigned address = 0;
    int used = 0;
    // "%n" does not count in sscanf's result, so used staying 0 is how a missing colon shows. The
    // address check finds lost or swapped lines: with an area from 18 and 16 bytes read, the next
    // line must start with 034.
    if (std::sscanf(line.c_str(), "    %3u:%n", &address, &used) != 1 || used == 0 ||
        address != header.area.first + bytes.size()) {
        return false;
    }
    std::istringstream rest(line.substr(static_cast<std::size_t>(used)));
    std::string word;
    // Only words of exactly two hex digits pass, which also keeps stoul from throwing. Bytes taken
    // before a bad word stay in the vector, so the caller has to drop the whole header on false.
    while (rest >> word) {
        if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
            !std::isxdigit(static_cast<unsigned char>(word[1]))) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return true;
}

std::string Timestamp(std::time_t when, const char* format) {
    return FormatLocalTime(when, format);
}

// "YYYY-MM-DD HH:MM:SS +hhmm", as Timestamp() writes it.
std::optional<std::int64_t> MadeSeconds(const std::string& made) {
    std::tm parts{};
    char sign = 0;
    int offsetHours = 0;
    int offsetMinutes = 0;
    int used = 0;
    // All nine values must be read, and "%n" must reach the end of the text, so nothing may follow
    // the offset.
    if (std::sscanf(made.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%2d%2d%n", &parts.tm_year,
                    &parts.tm_mon, &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec,
                    &sign, &offsetHours, &offsetMinutes, &used) != 9 ||
        static_cast<std::size_t>(used) != made.size() || (sign != '+' && sign != '-')) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // The sign applies to hours and minutes together: "+0200" is 7200 seconds and "-0330" is
    // -12600. Taking the offset away gives UTC, so 12:00:00 +0200 becomes 10:00:00.
    const long offset = (sign == '-' ? -60L : 60L) * (offsetHours * 60 + offsetMinutes);
    return static_cast<std::int64_t>(UtcSeconds(parts)) - offset;
}

// The N of <device>-YYYYMMDD-HHMMSS-N.txt; 1 for a name without one.
int NameNumber(const std::string& name) {
    // The name must have at least four characters, or the length wraps; ListBackups checks that
    // and the ".txt" first.
    const std::string stem = name.substr(0, name.size() - 4);
    // Device, date and time are joined by two hyphens, so a third means a number follows. This
    // counts on device names without a hyphen.
    if (std::count(stem.begin(), stem.end(), '-') != 3) {
        return 1;
    }
    return std::atoi(stem.c_str() + stem.rfind('-') + 1);
}

}  // namespace

std::string BackupText(const DeviceDescription& description, const BackupHeader& header) {
    std::string text = std::string(kFirstLine) + "\n";
    text += kTitlePrefix + header.device + kTitleSuffix + "\n";
    text += "  Made:           " + header.made + "\n";
    text += "  Tool:           " + CommentSafe(header.program) + "\n";
    text += "  Device path:    " + CommentSafe(header.devicePath) + "\n";
    text += "  Vendor/product: " + Hex32(header.vendorProductWord) + "\n";
    if (header.serialNumber) {
        text += "  SerialNum:      " + Hex32(*header.serialNumber) + "\n";
    }
    AppendFormat(text, "%s%u, %zu bytes:\n", kBytesPrefix, unsigned{header.area.first},
                 header.bytes.size());
    // With 45 bytes from address 18 the lines start with 018, 034 and 050, and the last holds 13
    // bytes.
    for (std::size_t i = 0; i < header.bytes.size(); i += kBytesPerLine) {
        AppendFormat(text, "    %03zu:", header.area.first + i);
        for (std::size_t j = i; j < std::min(i + kBytesPerLine, header.bytes.size()); ++j) {
            AppendFormat(text, " %02X", unsigned{header.bytes[j]});
        }
        text += "\n";
    }
    text += "*/\n";
    return text + description.DumpText(header.bytes);
}

// Looks only at how the first two lines begin, so a backup damaged further down still counts as
// one although ParseBackupHeader refuses it. It works on the raw text, hence the second test for
// CR LF line ends.
bool StartsAsBackup(const std::string& text) {
    return text.rfind(std::string(kFirstLine) + "\n" + kTitlePrefix, 0) == 0 ||
           text.rfind(std::string(kFirstLine) + "\r\n" + kTitlePrefix, 0) == 0;
}

std::optional<BackupHeader> ParseBackupHeader(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    // The length must exceed prefix and suffix together, which refuses an empty device name and
    // keeps the subtractions here and below from wrapping.
    if (!NextLine(lines, line) || line != kFirstLine || !NextLine(lines, line) ||
        line.rfind(kTitlePrefix, 0) != 0 ||
        line.size() <= std::strlen(kTitlePrefix) + std::strlen(kTitleSuffix) ||
        line.compare(line.size() - std::strlen(kTitleSuffix), std::string::npos, kTitleSuffix) !=
            0) {
        return std::nullopt;
    }
    BackupHeader header;
    header.device = line.substr(std::strlen(kTitlePrefix), line.size() - std::strlen(kTitlePrefix) -
                                                               std::strlen(kTitleSuffix));
    std::size_t declared = 0;
    bool bInBytes = false;
    while (NextLine(lines, line) && line != "*/") {
        // Tested before the fields, so once the bytes have begun a field line among them makes the
        // whole header invalid. Before that point, unknown lines are passed over.
        if (bInBytes) {
            if (!ParseByteLine(line, header, header.bytes)) {
                return std::nullopt;
            }
        } else if (std::string value = FieldAfter(line, "Made"); !value.empty()) {
            header.made = value;
        } else if (std::string tool = FieldAfter(line, "Tool"); !tool.empty()) {
            header.program = tool;
        } else if (std::string path = FieldAfter(line, "Device path"); !path.empty()) {
            header.devicePath = path;
        } else if (std::string word = FieldAfter(line, "Vendor/product"); !word.empty()) {
            // An unreadable word becomes 0 and an unreadable serial number stays unset; neither
            // makes the backup invalid.
            header.vendorProductWord = ParseHex32(word).value_or(0);
        } else if (std::string serial = FieldAfter(line, "SerialNum"); !serial.empty()) {
            header.serialNumber = ParseHex32(serial);
        } else if (line.rfind(kBytesPrefix, 0) == 0) {
            unsigned first = 0;
            // The area must lie within addresses 0 to 255: 250 with 6 bytes ends at 256 and
            // passes, with 7 it is refused. A full 256 bytes does not fit in eight bits, hence the
            // wider type for the count.
            if (std::sscanf(line.c_str() + std::strlen(kBytesPrefix), "%u, %zu bytes:", &first,
                            &declared) != 2 ||
                first > 255 || declared == 0 || first + declared > 256) {
                return std::nullopt;
            }
            header.area = {static_cast<std::uint8_t>(first), static_cast<std::uint16_t>(declared)};
            bInBytes = true;
        }
    }
    if (line != "*/" || !bInBytes || header.bytes.size() != declared) {
        return std::nullopt;
    }
    return header;
}

std::optional<std::string> SaveBackup(const DeviceDescription& description,
                                      const std::string& folder, const std::string& program,
                                      const std::string& devicePath,
                                      std::span<const std::uint8_t> dumpArea, std::time_t when,
                                      std::string& reason) {
    if (!MakePrivateFolder(folder, reason)) {
        return std::nullopt;
    }
    // Filled by position, so the order must follow the fields of BackupHeader. The name's time
    // below comes from the same when as Made, so the two agree.
    BackupHeader header{description.Name(),
                        Timestamp(when, "%Y-%m-%d %H:%M:%S %z"),
                        program,
                        devicePath,
                        description.VendorProductWord(),
                        description.SerialNumber(dumpArea),
                        description.DumpArea(),
                        {dumpArea.begin(), dumpArea.end()}};
    const std::string stem = description.Name() + ("-" + Timestamp(when, "%Y%m%d-%H%M%S"));
    // What a crash left of an earlier save is of no use to anyone.
    RemoveStaleTemporaries(folder, kStaleTemporarySeconds);
    const std::optional<std::string> path = SaveAsNewFile(
        folder, BackupText(description, header),
        [&](int number) {
            // The first name has no number and the second ends in "-2"; NameNumber reads the
            // missing one back as 1.
            return stem + (number == 1 ? std::string() : "-" + std::to_string(number)) + ".txt";
        },
        kMaxBackupsPerSecond);
    if (!path) {
        // Relies on errno as SaveAsNewFile left it, so no other call may come in between. EEXIST
        // means the names tried were all taken.
        reason = errno == EEXIST
                     ? "no free name for " + folder + "/" + stem + ".txt"
                     : "cannot save a backup in " + folder + ": " + std::strerror(errno);
    }
    return path;
}

std::vector<BackupListing> ListBackups(const std::string& folder) {
    std::vector<BackupListing> listings;
    std::error_code ec;
    // With the error code given, a folder that is missing or cannot be opened yields an empty list
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), ec)) {
        const std::string name = NameOf(entry.path().filename());
        // The length is tested before the ending is compared, as size() - 4 would wrap for a
        // shorter name.
        if (name.empty() || name[0] == '.' || name.size() < 4 ||
            name.compare(name.size() - 4, 4, ".txt") != 0) {
            continue;
        }
        const std::string path = folder + "/" + name;
        // Only the plain files of the folder: a FIFO or a link is nobody's backup.
        std::string text;
        if (!ReadWholeFile(path, text, {kMaxInputFileBytes, true})) {
            continue;
        }
        if (auto header = ParseBackupHeader(text)) {
            // Read before the header is moved into the listing. A Made that cannot be read counts
            // as 0, which puts the backup at the end of the list.
            const std::int64_t seconds = MadeSeconds(header->made).value_or(0);
            listings.push_back({path, std::move(*header), seconds, NameNumber(name)});
        }
    }
    std::sort(listings.begin(), listings.end(), [](const BackupListing& a, const BackupListing& b) {
        // Backups of the same second are ordered by number, so "-3" comes before "-2" and the one
        // without a number last. The header's time is compared and not the name's, because local
        // time can repeat an hour when the clocks change.
        return a.madeSeconds != b.madeSeconds ? a.madeSeconds > b.madeSeconds : a.number > b.number;
    });
    return listings;
}
