// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick program's capture step on any input report of any length, as
// the reader thread hands it over: it reads nothing outside the buffer.

#include <cstdint>

#include "CaptureFuzz.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"

namespace {

class CaptureDlg : public CVyrnJoystickCalibrationDlg {
public:
    using CVyrnJoystickCalibrationDlg::CVyrnJoystickCalibrationDlg;
    using CVyrnJoystickCalibrationDlg::OnInputReport;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReport report;
    if (!TakeReport(data, size, report)) {
        return 0;
    }
    CaptureDlg& dialog = CaptureDialog<CaptureDlg>();
    dialog.OnInputReport(report.buffer, report.bytesRead);
    return 0;
}
