// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VyrnCalibration/ThrottleDescription.h"
#include "VyrnJoystickCalibration/JoystickDescription.h"
#include "devicelink/DeviceProtocol.h"

namespace {

// Catches a write-area field list that misses a byte or counts one twice:
// the change lists of restore and verify would then hide a change.
TEST(DescriptionTest, WriteAreaFieldsCoverEveryByteOnce) {
    const ThrottleDescription throttle;
    const JoystickDescription joystick;
    for (const DeviceDescription* device :
         std::initializer_list<const DeviceDescription*>{&throttle, &joystick}) {
        SCOPED_TRACE(device->Name());
        std::vector<int> covered(kEepromSize, 0);
        for (const AreaField& field : device->WriteAreaFields()) {
            EXPECT_FALSE(field.name.empty());
            for (size_t i = 0; i < field.size; ++i) {
                ++covered[field.address + i];
            }
        }
        const EepromArea write = device->WriteArea();
        for (size_t address = 0; address < kEepromSize; ++address) {
            const bool bInside = address >= write.first && address < write.End();
            EXPECT_EQ(covered[address], bInside ? 1 : 0) << address;
        }
        EXPECT_TRUE(device->DumpArea().Contains(write));
        EXPECT_EQ(device->WriteAreaImage().size(), write.count);
    }
}

// Catches field values read in the wrong byte order for the device.
TEST(DescriptionTest, ChangedFieldsReadEachDevicesByteOrder) {
    const ThrottleDescription throttle;
    std::vector<uint8_t> before(45, 0), after(45, 0);
    after[26 - 18] = 0x12, after[27 - 18] = 0x34;  // Idle_Btn_Start, high byte first
    after[19 - 18] = 7;
    const std::vector<FieldChange> throttleChanges = ChangedAreaFields(throttle, before, after);
    ASSERT_EQ(throttleChanges.size(), 2u);
    EXPECT_EQ(throttleChanges[0].name, "byte 19");
    EXPECT_EQ(throttleChanges[1].name, "Idle_Btn_Start");
    EXPECT_EQ(throttleChanges[1].after, "0x1234");

    const JoystickDescription joystick;
    std::vector<uint8_t> image(18, 0);
    image[13] = 0x34, image[14] = 0x12;  // Center_Area, low byte first
    const std::vector<FieldChange> joystickChanges =
        ChangedAreaFields(joystick, std::vector<uint8_t>(18, 0), image);
    ASSERT_EQ(joystickChanges.size(), 1u);
    EXPECT_EQ(joystickChanges[0].name, "Center_Area");
    EXPECT_EQ(joystickChanges[0].before, "0x0000");
    EXPECT_EQ(joystickChanges[0].after, "0x1234");
}

}  // namespace
