// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationApp.h"

#include "VyrnJoystickCalibration/JoystickCalibrationData.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/panel/JoystickPanel.h"
#include "simdevice/panel/ProgramStart.h"

// Starts the joystick tool: main passes its arguments to InitInstance, which runs the dialog
// template with the joystick's dialog, simulated model and panel. The value that returns becomes
// the exit status of the process.
int CVyrnCalibrationApp::InitInstance(int argc, char** argv) {
    return RunCalibrationDialog<CVyrnJoystickCalibrationDlg, JoystickModel, JoystickPanel>(
        argc, argv, "VyrnJoystickCalibration", "org.vyrntools.calibration.joystick",
        kJoystickToolTitle);
}

int main(int argc, char** argv) {
    return CVyrnCalibrationApp().InitInstance(argc, argv);
}
