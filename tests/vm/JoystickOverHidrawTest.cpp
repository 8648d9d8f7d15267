// SPDX-License-Identifier: GPL-3.0-or-later
// In the test guest: the joystick program's end-to-end tests with the hidraw
// backend, against the joystick model behind uhid.

#include "UhidBench.h"
#include "VyrnJoystickCalibration/JoystickDialogFixture.h"

INSTANTIATE_TEST_SUITE_P(Hidraw, JoystickEndToEndTest, ::testing::Values(kUhidBench));
