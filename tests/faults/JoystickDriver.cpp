// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogDriver.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "VyrnJoystickCalibration/resource.h"
#include "simdevice/JoystickModel.h"

namespace {

// Plugs the joystick program's dialog into the shared dialog driver by supplying its device model,
// profile, press count and stick positions. For a step, MoveAxes picks one X/Y place, sets both
// axes on the model and then waits for a report. The model passed in must be a JoystickModel, as
// MakeModel builds, because the reference cast throws std::bad_cast on another kind. Callers get
// the class only as a ToolDriver, through the factory below.
class JoystickDriver final : public DialogDriver<CVyrnJoystickCalibrationDlg> {
public:
    JoystickDriver() : DialogDriver(IDC_READ_EEPROM, IDC_STATUS_TEXT) {}

    std::shared_ptr<FirmwareModel> MakeModel(FirmwareOptions options) const override {
        return std::make_shared<JoystickModel>(options);
    }
    const DeviceProfile& Profile() const override { return kJoystickProfile; }
    int Presses() const override { return 5; }

    void MoveAxes(FirmwareModel& model, int press) override {
        auto& joystick = dynamic_cast<JoystickModel&>(model);
        using Axis = JoystickModel::Axis;
        // Where each step wants the stick: centred, forward, right, back, left.
        static constexpr uint16_t kPlaces[][2] = {{0x8010, 0x7FF0},
                                                  {0x8010, 0x3000},
                                                  {0xD000, 0x8000},
                                                  {0x8000, 0xC800},
                                                  {0x2000, 0x8000}};
        // The remainder keeps the index inside the five rows: press 3 takes the fourth row, and
        // press 5 would start again at the centred one.
        const auto& place = kPlaces[press % std::size(kPlaces)];
        joystick.SetAxis(Axis::X, place[0]);
        joystick.SetAxis(Axis::Y, place[1]);
        AwaitReport(model);
    }
};

}  // namespace

std::unique_ptr<ToolDriver> MakeJoystickDriver() {
    return std::make_unique<JoystickDriver>();
}
