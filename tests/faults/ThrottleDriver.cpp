// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogDriver.h"
#include "VyrnCalibration/VyrnCalibrationDlg.h"
#include "VyrnCalibration/resource.h"
#include "simdevice/ThrottleModel.h"

namespace {

// Plugs the throttle program's dialog into the shared dialog driver, with a model, profile and
// press count of its own. Each MoveAxes call sweeps all five axes together through a low, a high
// and a resting reading, waiting for a report after each. The model must be a ThrottleModel, or
// the reference cast throws std::bad_cast.
class ThrottleDriver final : public DialogDriver<CVyrnCalibrationDlg> {
public:
    ThrottleDriver() : DialogDriver(IDC_READ_EEPROM, IDC_STATUS_TEXT) {}

    std::shared_ptr<FirmwareModel> MakeModel(FirmwareOptions options) const override {
        return std::make_shared<ThrottleModel>(options);
    }
    const DeviceProfile& Profile() const override { return kThrottleProfile; }
    int Presses() const override { return 6; }

    void MoveAxes(FirmwareModel& model, int press) override {
        auto& throttle = dynamic_cast<ThrottleModel&>(model);
        using Axis = ThrottleModel::Axis;
        // Every axis from one end to the other, then at rest a little off
        // centre, by the step's number.
        const auto rest = static_cast<uint16_t>(0x8000 + press * 0x0100);
        // Press 3 gives 0x0400, 0xFC00, then 0x8300. The elements need one common type for the
        // list to deduce, hence the uint16_t braces.
        for (const uint16_t reading : {uint16_t{0x0400}, uint16_t{0xFC00}, rest}) {
            for (Axis axis :
                 {Axis::SlewX, Axis::SlewY, Axis::Trim, Axis::RightLever, Axis::LeftLever}) {
                throttle.SetAxis(axis, reading);
            }
            // Waits inside the outer loop, since the next pass overwrites all five axes with its
            // own reading.
            AwaitReport(model);
        }
    }
};

}  // namespace

std::unique_ptr<ToolDriver> MakeThrottleDriver() {
    return std::make_unique<ThrottleDriver>();
}
