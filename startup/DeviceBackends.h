// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where both programs and vyrncal find their device, as their options say:
// the system's hidraw devices, or with --simulate a simulated device whose
// EEPROM lives in the user's state folder; with --replay a recorded device
// instead, and with --record the traffic of whichever it is written down.

#include <functional>
#include <memory>
#include <string>

#include "platform/hid/SystemHidBackend.h"
#include "platform/hid/replay/TracedBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/FirmwareModel.h"

struct BackendOptions {
    bool bSimulate = false;
    std::string replayPath;  // empty: no replay
    std::string recordPath;  // empty: no recording
};

class DeviceBackends {
public:
    using MakeModel = std::function<std::shared_ptr<FirmwareModel>()>;

    // With bSimulate, attaches the model that makeModel makes, its EEPROM
    // kept in its file. False with the reason when that file cannot be used.
    bool AttachSimulated(const BackendOptions& options, const MakeModel& makeModel,
                         std::string& reason);
    // Sets up the replay and the recording; madeBy names the program and its
    // version in a recording. False with the message for the user.
    bool SetUp(const BackendOptions& options, const std::string& madeBy, std::string& message);

    // The backend the program works with, once set up.
    HidBackend& Backend() const { return m_traced.Backend(); }
    // After the program's work: false with the message when the recording
    // could not be written.
    bool Finish(std::string& message) const { return m_traced.Finish(message); }

    SimHidBackend& Simulated() { return m_simulated; }
    SimHidBackend::DeviceId SimulatedDevice() const { return m_device; }

private:
    SystemHidBackend m_hidraw;
    SimHidBackend m_simulated;
    SimHidBackend::DeviceId m_device = -1;
    TracedBackend m_traced;
};
