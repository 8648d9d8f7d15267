// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup/DeviceBackends.h"

#include "simdevice/SimulatedEeprom.h"

// Chooses the device source from the options: AttachSimulated gives a simulated model its EEPROM
// file and attaches it, and SetUp passes the simulated or the hidraw backend to m_traced with the
// replay and record paths.
bool DeviceBackends::AttachSimulated(const BackendOptions& options, const MakeModel& makeModel,
                                     std::string& reason) {
    if (!options.bSimulate) {
        return true;
    }
    const std::shared_ptr<FirmwareModel> model = makeModel();
    // Done before Attach, so a model whose file cannot be used is not attached and m_device keeps
    // its value.
    if (!KeepEepromInFile(*model, SimulatedEepromPath(*model), reason)) {
        return false;
    }
    m_device = m_simulated.Attach(model, {.path = KeptDevicePath(*model)});
    return true;
}

bool DeviceBackends::SetUp(const BackendOptions& options, const std::string& madeBy,
                           std::string& message) {
    return m_traced.SetUp(options.bSimulate ? static_cast<HidBackend&>(m_simulated) : m_hidraw,
                          options.replayPath, options.recordPath, madeBy, message);
}
