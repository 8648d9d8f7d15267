// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gamectrl/GameControllers.h"

namespace {

constexpr uint16_t kGenericDesktop = 0x01, kMouse = 0x02, kJoystick = 0x04, kGamePad = 0x05,
                   kMultiAxis = 0x08;

class ListedBackend : public HidBackend {
public:
    explicit ListedBackend(std::vector<HidDeviceInfo> devices) : m_devices(std::move(devices)) {}
    std::vector<HidDeviceInfo> EnumerateDevices() override { return m_devices; }
    std::unique_ptr<HidDevice> Open(const std::string&, int& osError) override {
        osError = ENOENT;
        return nullptr;
    }

private:
    std::vector<HidDeviceInfo> m_devices;
};

HidDeviceInfo Device(std::string path, uint16_t usagePage, uint16_t usage) {
    HidDeviceInfo info;
    info.path = std::move(path);
    info.vendorId = 0x5E1C;
    info.productId = 0x7B31;
    info.usagePage = usagePage;
    info.usage = usage;
    return info;
}

std::vector<std::string> VisitedPaths(HidBackend& backend, size_t stopAfter = SIZE_MAX) {
    std::vector<std::string> paths;
    GameControllerEnumerator(backend).EnumAttached([&](const GameControllerInstance& c) {
        paths.push_back(c.info.path);
        return paths.size() < stopAfter;
    });
    return paths;
}

// Catches a device that is not a game controller (a mouse, a vendor page
// joystick usage) being offered for matching, the backend's order not kept,
// and a visit going on after the callback asked to stop.
TEST(GameControllersTest, VisitsOnlyGameControllersInBackendOrderUntilStopped) {
    ListedBackend backend({
        Device("/dev/hidraw0", kGenericDesktop, kMouse),
        Device("/dev/hidraw1", kGenericDesktop, kMultiAxis),
        Device("/dev/hidraw2", 0xFF00, kJoystick),
        Device("/dev/hidraw3", kGenericDesktop, kJoystick),
        Device("/dev/hidraw4", kGenericDesktop, kGamePad),
    });
    EXPECT_EQ(VisitedPaths(backend),
              (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw3", "/dev/hidraw4"}));
    EXPECT_EQ(VisitedPaths(backend, 2), (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw3"}));
}

// Catches vendor and product swapped in the word, and an unknown identity
// reported as the word 0 instead of a failed read.
TEST(GameControllersTest, VendorProductWord) {
    GameControllerInstance throttle{Device("/dev/hidraw1", kGenericDesktop, kJoystick)};
    uint32_t word = 0;
    ASSERT_TRUE(GetControllerVidPid(throttle, word));
    EXPECT_EQ(word, 0x7B315E1Cu);

    GameControllerInstance unknown = throttle;
    unknown.info.idsKnown = false;
    word = 0xDEADBEEF;
    EXPECT_FALSE(GetControllerVidPid(unknown, word));
}

// Catches a long path written past the 260 units or left without its last
// units, a unit above 0xFF cut to a byte here instead of where the path is
// narrowed, leftovers of an earlier path, and an empty path reported as read.
TEST(GameControllersTest, PathAsUtf16Units) {
    const std::string longPath = "/dev/" + std::string(295, 'x');  // 300 units
    const struct {
        const char* name;
        std::string path;
        std::u16string expected;  // the units before the zero fill
    } cases[] = {
        {"ascii", "/dev/hidraw7", u"/dev/hidraw7"},
        {"above 0xFF", "/dev/\u0125id\u20ACraw", u"/dev/\u0125id\u20ACraw"},
        {"outside the basic plane", "/dev/\U0001F579", u"/dev/\U0001F579"},
        {"300 units", longPath, std::u16string(longPath.begin(), longPath.begin() + 260)},
        {"259 units", longPath.substr(0, 259),
         std::u16string(longPath.begin(), longPath.begin() + 259)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerPath path;
        path.fill(u'?');
        ASSERT_TRUE(GetControllerPath({Device(c.path, kGenericDesktop, kJoystick)}, path));
        const std::u16string units(path.begin(), path.begin() + c.expected.size());
        EXPECT_EQ(units, c.expected);
        for (size_t i = c.expected.size(); i < path.size(); ++i) {
            ASSERT_EQ(path[i], 0) << "unit " << i;
        }
    }

    ControllerPath path{};
    EXPECT_FALSE(GetControllerPath({Device("", kGenericDesktop, kJoystick)}, path));
}

}  // namespace
