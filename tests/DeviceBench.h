// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a test plugs in its device model: the simulated backend, or, in the
// test guest, the kernel's HID stack with the model behind uhid. Tests written
// against a bench run the same over either.

#include <functional>
#include <memory>
#include <ostream>

#include "platform/hid/HidDevice.h"
#include "platform/hid/sim/SimHidBackend.h"

class DeviceBench {
public:
    virtual ~DeviceBench() = default;

    // The backend a program under test finds the device on.
    virtual HidBackend& Backend() = 0;

    // Plugs one device in; true once a discovery finds it.
    virtual bool Plug(std::shared_ptr<SimDeviceModel> model) = 0;
    virtual bool Unplug() = 0;
    // Plugs the device in again; a fresh unit given takes the old one's place.
    virtual bool Replug(std::shared_ptr<SimDeviceModel> newUnit = nullptr) = 0;
};

// A parameter of the tests that run on every bench: the name shows in the
// test's name.
struct DeviceBenchKind {
    const char* name;
    std::function<std::unique_ptr<DeviceBench>()> make;
};

inline void PrintTo(const DeviceBenchKind& kind, std::ostream* os) {
    *os << kind.name;
}

class SimBench : public DeviceBench {
public:
    HidBackend& Backend() override { return m_backend; }
    bool Plug(std::shared_ptr<SimDeviceModel> model) override {
        m_id = m_backend.Attach(std::move(model));
        return true;
    }
    bool Unplug() override {
        m_backend.Unplug(m_id);
        return true;
    }
    bool Replug(std::shared_ptr<SimDeviceModel> newUnit = nullptr) override {
        m_backend.Replug(m_id, std::move(newUnit));
        return true;
    }

    // Opens of the device fail with this errno while it is not 0.
    void SetOpenError(int osError) { m_backend.SetOpenError(m_id, osError); }

private:
    SimHidBackend m_backend;
    SimHidBackend::DeviceId m_id = -1;
};

inline const DeviceBenchKind kSimulatedBench{"simulated",
                                             [] { return std::make_unique<SimBench>(); }};
