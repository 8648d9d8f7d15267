// SPDX-License-Identifier: GPL-3.0-or-later
// The throttle program's capture step on any input report of any length, as
// the reader thread hands it over: it reads nothing outside the buffer, and
// a taken reading lies within the statistics it updates.

#include <cstdint>
#include <cstdlib>

#include "CaptureFuzz.h"
#include "VyrnCalibration/VyrnCalibrationDlg.h"

namespace {

class CaptureDlg : public CVyrnCalibrationDlg {
public:
    using CVyrnCalibrationDlg::CVyrnCalibrationDlg;
    using CVyrnCalibrationDlg::OnInputReport;
    using CVyrnCalibrationDlg::OnReaderStart;
};

bool Within(uint16_t min, uint16_t value, uint16_t max) {
    return min > max || (min <= value && value <= max);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReport report;
    if (!TakeReport(data, size, report)) {
        return 0;
    }
    CaptureDlg& dialog = CaptureDialog<CaptureDlg>();
    dialog.OnReaderStart();
    dialog.OnInputReport(report.buffer, report.bytesRead);
    const ThrottleCaptureStats s = dialog.CaptureStats();
    if (!Within(s.wLTMin, s.wLTCur, s.wLTMax) || !Within(s.wRTMin, s.wRTCur, s.wRTMax) ||
        !Within(s.wTrimMin, s.wTrimCur, s.wTrimMax)) {
        std::abort();
    }
    return 0;
}
