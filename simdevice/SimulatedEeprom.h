// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated devices keep their EEPROM across runs, so that the tools and
// vyrncal --simulate meet one simulated throttle and one simulated joystick,
// as a user meets their device: 256 raw bytes in
// ${XDG_STATE_HOME:-$HOME/.local/state}/vyrn-calibration/simulated/<name>.eeprom.

#include <memory>
#include <string>

#include "simdevice/FirmwareModel.h"

// SimulatedFolder()/<model name>.eeprom.
std::string SimulatedEepromPath(const FirmwareModel& model);

// "sim:<model name>": the path a simulated device whose EEPROM lives in its
// file is plugged in under, the same for every program of the user, as a
// real device is one device for all of them. (The backend's own paths,
// "sim:<model name>:<id>", name devices of one program alone.)
std::string KeptDevicePath(const FirmwareModel& model);

// Loads the file at path into the model's EEPROM, or creates it erased when
// there is none, and has the model save it after every write command. A file
// of another size, or one that cannot be read or created, is refused with the
// reason: the model then keeps its EEPROM unsaved, and the file stays as it is.
bool KeepEepromInFile(FirmwareModel& model, const std::string& path, std::string& reason);

// A simulated device of the given model whose EEPROM lives in its file, or
// nothing with the reason.
template <class Model>
std::shared_ptr<Model> MakeKeptSimulatedDevice(std::string& reason) {
    auto model = std::make_shared<Model>();
    if (!KeepEepromInFile(*model, SimulatedEepromPath(*model), reason)) {
        return nullptr;
    }
    return model;
}
