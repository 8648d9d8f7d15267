// SPDX-License-Identifier: GPL-3.0-or-later
// In the test guest: the throttle program's end-to-end tests with the hidraw
// backend, against the throttle model behind uhid.

#include "UhidBench.h"
#include "VyrnCalibration/ThrottleDialogFixture.h"

INSTANTIATE_TEST_SUITE_P(Hidraw, ThrottleEndToEndTest, ::testing::Values(kUhidBench));
