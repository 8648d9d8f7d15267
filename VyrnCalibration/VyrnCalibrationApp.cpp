// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnCalibration/VyrnCalibrationApp.h"

#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "VyrnCalibration/VyrnCalibrationDlg.h"
#include "simdevice/ThrottleModel.h"
#include "simdevice/panel/ProgramStart.h"
#include "simdevice/panel/ThrottlePanel.h"

// Starts the throttle calibration program by handing its arguments, dialog, device model and panel
// types to the shared start-up function.
int CVyrnCalibrationApp::InitInstance(int argc, char** argv) {
    return RunCalibrationDialog<CVyrnCalibrationDlg, ThrottleModel, ThrottlePanel>(
        argc, argv, "VyrnCalibration", "org.vyrntools.calibration.throttle", kThrottleToolTitle);
}

// What the dialog run returns becomes the exit code.
int main(int argc, char** argv) {
    return CVyrnCalibrationApp().InitInstance(argc, argv);
}
