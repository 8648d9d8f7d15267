// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "devicelink/OpenFailure.h"

namespace {

// Catches a refused open told with the wrong remedy or none, a remedy without
// the device it is about, commands that differ from the ones the user guide
// gives, or a detail line that replaces the message itself.
TEST(OpenFailureTest, EachFailedOpenSaysWhyAndWhatToDo) {
    constexpr char kPath[] = "/dev/hidraw7";
    const std::vector<std::string> permission = {
        "Permission denied on /dev/hidraw7: this user may not open the device.",
        "\n70-vyrn-calibration.rules, the udev rule", "\n    sudo cmake --install build\n",
        "\n    sudo udevadm control --reload-rules\n    sudo udevadm trigger\n",
        "unplug the device, plug it in again and start this tool again."};
    const std::vector<std::string> busy = {"/dev/hidraw7 is busy: another program holds",
                                           "Close that program, then start this tool again."};
    const std::vector<std::string> gone = {"/dev/hidraw7 is gone",
                                           "Plug it in again, then start this tool again."};
    struct Case {
        int osError;
        std::vector<std::string> phrases;
    };
    const Case cases[] = {
        {EACCES, permission},
        {EPERM, permission},
        {EBUSY, busy},
        {ENOENT, gone},
        {ENODEV, gone},
        {ENXIO, gone},
        {EIO, {std::string("/dev/hidraw7: ") + std::strerror(EIO) + "."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.osError));
        SimHidBackend backend;
        const auto id = backend.Attach(
            std::make_shared<ThrottleModel>(FirmwareOptions{.reportLength = 64, .reportRateHz = 0}),
            {.path = kPath});
        backend.SetOpenError(id, c.osError);
        TestLink link(backend, kThrottleVendorProductWord);
        link.DiscoverDevice();
        ASSERT_EQ(link.messages, std::vector<std::string>{"Fail on CreateFile!"});
        ASSERT_EQ(link.details.size(), 1u);
        for (const std::string& phrase : c.phrases) {
            EXPECT_NE(link.details[0].find(phrase), std::string::npos)
                << "missing \"" << phrase << "\" in\n"
                << link.details[0];
        }
        EXPECT_FALSE(link.IsConnected());
    }
}

// Catches a detail line made up where no reason is known: the box then
// shows its message alone.
TEST(OpenFailureTest, NoReasonKnownGivesNoDetail) {
    EXPECT_EQ(DescribeOpenFailure(0, "/dev/hidraw7"), "");
}

}  // namespace
