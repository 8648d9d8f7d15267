// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One of the two programs as the fault matrix drives it: its device model,
// its wizard (SPACE by SPACE, with the axes moved over their range), its dump
// button, and the EEPROM areas it may touch. Each program's driver lives in a
// file of its own, beside its dialog's headers.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/hid/HidDevice.h"
#include "platform/ui/ScriptedUserPrompts.h"
#include "simdevice/FirmwareModel.h"

class ToolDriver {
public:
    virtual ~ToolDriver() = default;

    // The device the program calibrates.
    virtual const DeviceProfile& Profile() const = 0;
    virtual std::shared_ptr<FirmwareModel> MakeModel(FirmwareOptions options) const = 0;
    std::string DefaultsFileName() const { return Profile().pszDefaultsFileName; }
    // The EEPROM area the calibration writes, and the one the dump reads.
    uint32_t WriteAddress() const { return Profile().writeArea.first; }
    uint32_t WriteCount() const { return Profile().writeArea.count; }
    uint32_t DumpAddress() const { return Profile().dumpArea.first; }
    uint32_t DumpCount() const { return Profile().dumpArea.count; }
    // SPACE presses from step 1 on; the last of them writes the calibration.
    virtual int Presses() const = 0;
    // The shortest ordinary report that holds every axis.
    uint16_t AxesReportLength() const { return Profile().AxesReportLength(); }

    virtual void Start(HidBackend& backend, ui::ScriptedUserPrompts& prompts) = 0;
    virtual bool Visible() const = 0;
    // What the dialog's status line says now.
    virtual QString Status() const = 0;
    // Moves the axes of model over their range for the step shown now, so that
    // the step has readings to capture.
    virtual void MoveAxes(FirmwareModel& model, int press) = 0;
    virtual void Space() = 0;
    virtual void ClickDump() = 0;
    // The bytes the last successful EEPROM read handed to the program.
    virtual std::optional<std::vector<uint8_t>> BytesRead() const = 0;
    virtual void Close() = 0;
};

std::unique_ptr<ToolDriver> MakeThrottleDriver();
std::unique_ptr<ToolDriver> MakeJoystickDriver();
