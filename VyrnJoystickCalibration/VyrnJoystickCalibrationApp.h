// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick tool's application: sets up Qt, picks the device backend (the
// system's hidraw devices, or a simulated joystick with its panel), and runs
// the dialog until it ends.

class CVyrnCalibrationApp {
public:
    // Returns the program's exit status.
    int InitInstance(int argc, char** argv);
};
