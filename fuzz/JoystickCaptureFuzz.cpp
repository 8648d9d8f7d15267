// The joystick program's capture step on any input report of any length, as
// the reader thread hands it over: it reads nothing outside the buffer.

#include <cstdint>
#include <memory>

#include "CaptureFuzz.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/ScriptedUserPrompts.h"

namespace {

class CaptureDlg : public CVyrnJoystickCalibrationDlg {
public:
    using CVyrnJoystickCalibrationDlg::CVyrnJoystickCalibrationDlg;
    using CVyrnJoystickCalibrationDlg::OnInputReport;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SimHidBackend backend;
    static ui::ScriptedUserPrompts prompts;
    static const std::unique_ptr<CaptureDlg> dialog = [] {
        StartOffscreenApplication();
        return std::make_unique<CaptureDlg>(backend, prompts);
    }();
    FuzzReport report;
    if (!TakeReport(data, size, report)) {
        return 0;
    }
    dialog->OnInputReport(report.buffer, report.bytesRead);
    return 0;
}
