// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/gamectrl/GameControllers.h"
#include "platform/hid/hidraw/HidrawBackend.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Top-level application collections with one 8-bit input report.
Bytes ApplicationDescriptor(uint8_t usage) {
    return {0x05, 0x01, 0x09, usage, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
}
const Bytes kJoystick = ApplicationDescriptor(0x04);
const Bytes kGamePad = ApplicationDescriptor(0x05);
const Bytes kKeyboard = ApplicationDescriptor(0x06);
const Bytes kUnclosedCollection = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01};

// One hidrawN entry of the fake tree; what is not given is left out of it.
struct Entry {
    unsigned number;
    std::optional<std::string> uevent;
    std::optional<Bytes> descriptor;
    bool node = true;
};

std::string Uevent(const char* hidId) {
    return std::string("DRIVER=hid-generic\nHID_ID=") + hidId +
           "\nHID_NAME=Flight Set\nHID_PHYS=usb-0000:00:14.0-2/input0\n";
}

// A sysfs class folder and a device folder in a temporary folder, as the
// kernel lays them out: class/hidrawN/device/{uevent,report_descriptor} and
// dev/hidrawN.
class FakeHidrawTree {
public:
    explicit FakeHidrawTree(const std::vector<Entry>& entries) {
        std::string pattern = (fs::temp_directory_path() / "hidraw-test-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        fs::create_directories(ClassDir());
        fs::create_directories(DeviceDir());
        for (const Entry& e : entries) {
            const std::string name = "hidraw" + std::to_string(e.number);
            const fs::path device = fs::path(ClassDir()) / name / "device";
            fs::create_directories(device);
            if (e.uevent) {
                std::ofstream(device / "uevent") << *e.uevent;
            }
            if (e.descriptor) {
                std::ofstream(device / "report_descriptor", std::ios::binary)
                    .write(reinterpret_cast<const char*>(e.descriptor->data()),
                           static_cast<std::streamsize>(e.descriptor->size()));
            }
            if (e.node) {
                std::ofstream(fs::path(DeviceDir()) / name);
            }
        }
    }
    ~FakeHidrawTree() { fs::remove_all(m_root); }

    std::string ClassDir() const { return (m_root / "class").string(); }
    std::string DeviceDir() const { return (m_root / "dev").string(); }
    std::string Node(unsigned number) const {
        return (fs::path(DeviceDir()) / ("hidraw" + std::to_string(number))).string();
    }

private:
    fs::path m_root;
};

// Two controllers of the flight set and a keyboard, with entries whose
// identity, descriptor or node cannot be had.
const std::vector<Entry> kMachine = {
    {10, Uevent("0003:00005E1C:00007B31"), kJoystick},
    {2, Uevent("0003:00005E1C:00007B32"), kJoystick},
    {3, Uevent("0003:0000046D:0000C31C"), kKeyboard},
    {4, std::nullopt, kGamePad},
    {5, Uevent("0003:00005E1C:zz"), kGamePad},
    {6, Uevent("0005:00005E1C:00007B31"), kJoystick, false},
    {7, Uevent("0003:00005E1C:00017B31"), kUnclosedCollection},
};

// Catches hidraw10 sorted before hidraw2 (an order that changes with the
// numbers the kernel hands out), IDs read from the wrong HID_ID field or
// taken from a malformed or 17-bit value, the usage not taken from the
// top-level collection or kept from a descriptor that does not parse, a
// path given for a missing node, and the bus, name and physical path a
// recording names the device by not taken from the uevent.
TEST(HidrawEnumerationTest, ListsEveryEntryFromSysfs) {
    const FakeHidrawTree tree(kMachine);
    HidrawBackend backend(tree.ClassDir(), tree.DeviceDir());
    const struct {
        std::string path;
        bool idsKnown;
        uint16_t vendorId, productId, usagePage, usage, bus;
        const char* name;
    } expected[] = {
        {tree.Node(2), true, 0x5E1C, 0x7B32, 0x01, 0x04, 3, "Flight Set"},
        {tree.Node(3), true, 0x046D, 0xC31C, 0x01, 0x06, 3, "Flight Set"},
        {tree.Node(4), false, 0, 0, 0x01, 0x05, 0, ""},
        {tree.Node(5), false, 0, 0, 0x01, 0x05, 3, "Flight Set"},
        {"", true, 0x5E1C, 0x7B31, 0x01, 0x04, 5, "Flight Set"},
        {tree.Node(7), false, 0, 0, 0, 0, 3, "Flight Set"},
        {tree.Node(10), true, 0x5E1C, 0x7B31, 0x01, 0x04, 3, "Flight Set"},
    };
    const std::vector<HidDeviceInfo> devices = backend.EnumerateDevices();
    ASSERT_EQ(devices.size(), std::size(expected));
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const HidDeviceInfo& d = devices[i];
        EXPECT_EQ(d.path, expected[i].path);
        EXPECT_EQ(d.idsKnown, expected[i].idsKnown);
        EXPECT_EQ(d.vendorId, expected[i].vendorId);
        EXPECT_EQ(d.productId, expected[i].productId);
        EXPECT_EQ(d.usagePage, expected[i].usagePage);
        EXPECT_EQ(d.usage, expected[i].usage);
        EXPECT_EQ(d.bus, expected[i].bus);
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.phys, *expected[i].name ? "usb-0000:00:14.0-2/input0" : "");
    }
}

// Catches the keyboard or an unparsable descriptor offered as a game
// controller, and a controller whose IDs or node are missing reported with
// made-up properties instead of failed reads: discovery must pass over it.
TEST(HidrawEnumerationTest, GameControllersWithTheirProperties) {
    const FakeHidrawTree tree(kMachine);
    HidrawBackend backend(tree.ClassDir(), tree.DeviceDir());
    struct Seen {
        bool wordRead;
        uint32_t word;
        bool pathRead;
        std::u16string path;
    };
    std::vector<Seen> seen;
    GameControllerEnumerator(backend).EnumAttached([&](const GameControllerInstance& c) {
        Seen s{};
        s.wordRead = GetControllerVidPid(c, s.word);
        ControllerPath path{};
        s.pathRead = GetControllerPath(c, path);
        s.path.assign(path.data());
        seen.push_back(s);
        return true;
    });
    const auto u16 = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    const Seen expected[] = {
        {true, 0x7B325E1C, true, u16(tree.Node(2))},  {false, 0, true, u16(tree.Node(4))},
        {false, 0, true, u16(tree.Node(5))},          {true, 0x7B315E1C, false, u""},
        {true, 0x7B315E1C, true, u16(tree.Node(10))},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("controller " + std::to_string(i));
        EXPECT_EQ(seen[i].wordRead, expected[i].wordRead);
        if (expected[i].wordRead) {
            EXPECT_EQ(seen[i].word, expected[i].word);
        }
        EXPECT_EQ(seen[i].pathRead, expected[i].pathRead);
        EXPECT_EQ(seen[i].path, expected[i].path);
    }
}

// Catches an open that loses the system's reason, which the open failure
// message and the presence probe depend on.
TEST(HidrawEnumerationTest, OpenOfAMissingNodeKeepsENOENT) {
    const FakeHidrawTree tree({});
    HidrawBackend backend(tree.ClassDir(), tree.DeviceDir());
    int osError = 0;
    EXPECT_EQ(backend.Open(tree.Node(0), osError), nullptr);
    EXPECT_EQ(osError, ENOENT);
    EXPECT_TRUE(backend.EnumerateDevices().empty());
}

}  // namespace
