// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "StateHome.h"
#include "calfile/TestSupport.h"
#include "device/StatePaths.h"

namespace {

// Catches a lock file name that leaves the lock folder (a slash or a path
// from the device), or one shared by the hidraw nodes of two devices.
TEST(DeviceLockTest, EachDeviceHasAFileOfItsOwnInTheLockFolder) {
    const struct {
        const char* devicePath;
        const char* name;
    } cases[] = {
        {"/dev/hidraw3", "_dev_hidraw3.lock"},
        {"/dev/hidraw13", "_dev_hidraw13.lock"},
        {"sim:throttle:1", "sim_throttle_1.lock"},
        {"../../etc/passwd", ".._.._etc_passwd.lock"},
        {"a\nb c", "a_b_c.lock"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceLockFileName(c.devicePath), c.name);
    }
}

// Catches a second writer that gets the device, is not told who holds it,
// or takes a lock folder others may change.
TEST(DeviceLockTest, ASecondWriterIsToldWhoHoldsTheDevice) {
    TempFolder folder;
    const ScopedStateHome stateHome(folder.Path());
    std::string problem;
    bool bBusy = true;
    const auto first = LockDevice("/dev/hidraw3", "throttle", "VyrnCalibration", 0, problem, bBusy);
    ASSERT_TRUE(first) << problem;
    EXPECT_FALSE(bBusy);

    EXPECT_FALSE(LockDevice("/dev/hidraw3", "throttle", "vyrncal", 0, problem, bBusy));
    EXPECT_TRUE(bBusy);
    EXPECT_NE(problem.find("the throttle is being written by VyrnCalibration (process "),
              std::string::npos)
        << problem;
    EXPECT_TRUE(LockDevice("/dev/hidraw4", "throttle", "vyrncal", 0, problem, bBusy)) << problem;

#ifndef _WIN32  // Windows folders have no mode that lets others write
    ASSERT_EQ(chmod(LockFolder().c_str(), 0777), 0);
    EXPECT_FALSE(LockDevice("/dev/hidraw5", "throttle", "vyrncal", 0, problem, bBusy));
    EXPECT_FALSE(bBusy);
    EXPECT_NE(problem.find("chmod go-w"), std::string::npos) << problem;
#endif
}

}  // namespace
