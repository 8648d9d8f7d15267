// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VyrnCalibration/ThrottleDescription.h"
#include "VyrnJoystickCalibration/JoystickDescription.h"
#include "calfile/TestSupport.h"
#include "device/Backup.h"
#include "device/GuardedWrite.h"

namespace {

struct DescriptionCase {
    const char* name;
    std::function<std::unique_ptr<DeviceDescription>()> make;
};

const DescriptionCase kDescriptions[] = {
    {"throttle", [] { return std::make_unique<ThrottleDescription>(); }},
    {"joystick", [] { return std::make_unique<JoystickDescription>(); }},
};

class BackupTest : public ::testing::TestWithParam<DescriptionCase> {
protected:
    std::vector<uint8_t> DumpBytes(const DeviceDescription& device) const {
        std::vector<uint8_t> bytes(device.DumpArea().count);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(0xF0 - i * 3);
        }
        return bytes;
    }

    BackupHeader SampleHeader(const DeviceDescription& device) const {
        return {device.Name(),
                "2027-01-15 08:00:00 +0000",
                "Tool",
                "p",
                device.VendorProductWord(),
                std::nullopt,
                device.DumpArea(),
                DumpBytes(device)};
    }

    TempFolder m_folder;
    const std::time_t m_when = 1'800'000'000;
};

// Catches a backup whose byte block does not give back every byte read, that
// does not load as the device's dump file, or whose header loses the device,
// tool, path or serial number.
TEST_P(BackupTest, TextGivesBackEveryByteAndLoadsAsADump) {
    const auto device = GetParam().make();
    const std::vector<uint8_t> bytes = DumpBytes(*device);
    std::string reason;
    const auto path = SaveBackup(*device, m_folder.File("backups"), "Tool", "/dev/hidraw*/7", bytes,
                                 m_when, reason);
    ASSERT_TRUE(path) << reason;
    const std::string text = ReadFileBytes(*path);
    const auto header = ParseBackupHeader(text);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->device, device->Name());
    EXPECT_EQ(header->program, "Tool");
    EXPECT_EQ(header->devicePath, "/dev/hidraw?/7");  // cannot end the comment
    EXPECT_EQ(header->vendorProductWord, device->VendorProductWord());
    EXPECT_EQ(header->serialNumber, device->SerialNumber(bytes));
    EXPECT_EQ(header->area, device->DumpArea());
    EXPECT_EQ(header->bytes, bytes);

    // After the comment block comes the file READ EEPROM saves from the bytes.
    EXPECT_NE(text.find(device->DumpText(bytes)), std::string::npos);
    const auto loaded = GetParam().make();
    ASSERT_EQ(loaded->Load(path->c_str()), 1);
    const auto dumped = GetParam().make();
    const std::string dump = m_folder.File("dump.txt");
    ASSERT_EQ(device->SaveDump(dump, bytes), 1);
    ASSERT_EQ(dumped->Load(dump.c_str()), 1);
    EXPECT_TRUE(ChangedRecordFields(*loaded, *dumped).empty());
}

// Catches a backup that replaces an older one made in the same second, a
// listing that does not put the later ones first, or a backup that leaves a
// partial file behind when it cannot be saved.
TEST_P(BackupTest, NeverReplacesABackupAndSavesWholeOrNothing) {
    const auto device = GetParam().make();
    const std::string folder = m_folder.File("backups");
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> bytes = DumpBytes(*device);
        bytes[0] = static_cast<uint8_t>(i);
        std::string reason;
        const auto path = SaveBackup(*device, folder, "Tool", "p", bytes, m_when, reason);
        ASSERT_TRUE(path) << reason;
        paths.push_back(*path);
        EXPECT_EQ(ParseBackupHeader(ReadFileBytes(*path))->bytes, bytes);
    }
    const std::string stem = folder + "/" + device->Name() + "-" + [&] {
        char text[32];
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &m_when);
#else
        localtime_r(&m_when, &local);
#endif
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return std::string(text);
    }();
    EXPECT_EQ(paths, (std::vector<std::string>{stem + ".txt", stem + "-2.txt", stem + "-3.txt"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ParseBackupHeader(ReadFileBytes(paths[i]))->bytes[0], i);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              3);
    std::vector<std::string> newestFirst;
    for (const BackupListing& listing : ListBackups(folder)) {
        newestFirst.push_back(listing.path);
    }
    EXPECT_EQ(newestFirst, (std::vector<std::string>{paths[2], paths[1], paths[0]}));

    // A folder that cannot hold files: no backup, and nothing left there.
    const std::string locked = m_folder.File("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string reason;
    if (access(locked.c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_FALSE(SaveBackup(*device, locked, "Tool", "p", DumpBytes(*device), m_when, reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// Catches text taken for a backup that is none, or whose byte block is cut
// short, holds what is not a byte, or does not start where it says.
TEST_P(BackupTest, RefusesWhatIsNotAWholeBackup) {
    const auto device = GetParam().make();
    const BackupHeader header = SampleHeader(*device);
    const std::string text = BackupText(*device, header);
    ASSERT_TRUE(ParseBackupHeader(text));
    const std::size_t firstLine = text.find("\n    ") + 1;
    const std::size_t blockEnd = text.find("\n*/\n");
    const auto changed = [&](std::size_t at, std::size_t count, const std::string& by) {
        return std::string(text).replace(at, count, by);
    };
    const std::string cases[] = {
        device->DumpText(header.bytes),    // a dump, no backup
        changed(blockEnd - 3, 3, ""),      // the last byte missing
        changed(blockEnd - 2, 2, "G0"),    // not a hex byte
        changed(firstLine + 4, 3, "200"),  // starts at another address
        text.substr(0, blockEnd),          // the comment never ends
    };
    for (const std::string& broken : cases) {
        EXPECT_FALSE(ParseBackupHeader(broken)) << broken.substr(0, 600);
    }
}

// Catches a backup saved with CR LF line ends (an editor on another system)
// that is no longer taken for one and restores as a dump, without the bytes
// its comment block lists.
TEST_P(BackupTest, ABackupWithCrLfLineEndsIsStillWhole) {
    const auto device = GetParam().make();
    const BackupHeader header = SampleHeader(*device);
    std::string crlf;
    for (const char c : BackupText(*device, header)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_TRUE(StartsAsBackup(crlf));
    const std::optional<BackupHeader> parsed = ParseBackupHeader(crlf);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->bytes, header.bytes);
    EXPECT_EQ(parsed->made, header.made);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, BackupTest, ::testing::ValuesIn(kDescriptions),
                         [](const auto& test) { return std::string(test.param.name); });

// Catches a read-back that names the wrong addresses, or lists every one of
// many instead of the first few.
TEST(ReadBackTest, NamesTheFirstAddressesThatDiffer) {
    const std::vector<uint8_t> written(20, 0x11);
    const struct {
        std::vector<size_t> differing;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{3}, "Address 113 does not hold what was written."},
        {{0, 19}, "Addresses 110, 129 do not hold what was written."},
        {{0, 1, 2, 3, 4, 5, 6},
         "Addresses 110, 111, 112, 113, 114 and 2 more do not hold what was "
         "written."},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> read = written;
        for (size_t i : c.differing) {
            read[i] ^= 0x80;
        }
        EXPECT_EQ(DescribeDifferences(110, written, read), c.expected);
    }
}

}  // namespace
