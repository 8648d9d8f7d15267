// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "DeviceBench.h"
#include "UhidBridge.h"
#include "platform/hid/hidraw/HidrawBackend.h"

// The kernel's HID stack as a bench: the model behind uhid, the program
// finding and opening it through hidraw. For the test guest only.
class UhidBench : public DeviceBench {
public:
    HidBackend& Backend() override { return m_backend; }

    bool Plug(std::shared_ptr<SimDeviceModel> model) override {
        m_model = std::move(model);
        if (!m_bridge.Plug(m_model)) {
            ADD_FAILURE() << m_bridge.Phys() << ": " << m_bridge.Error();
            return false;
        }
        // The kernel adds the device from a work queue: a discovery right
        // after the plug could miss it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        if (WaitForHidrawPath(m_bridge.Phys(), deadline).empty()) {
            ADD_FAILURE() << "no hidraw node for " << m_bridge.Phys();
            return false;
        }
        return true;
    }

    bool Unplug() override {
        if (!m_bridge.Unplug()) {
            ADD_FAILURE() << m_bridge.Phys() << ": " << m_bridge.Error();
            return false;
        }
        return true;
    }

    bool Replug(std::shared_ptr<SimDeviceModel> newUnit = nullptr) override {
        return Plug(newUnit ? std::move(newUnit) : m_model);
    }

private:
    static std::string NextPhys() {
        static std::atomic<int> benches{0};
        return "vyrn-uhid-bench/" + std::to_string(getpid()) + "/" + std::to_string(++benches);
    }

    UhidBridge m_bridge{NextPhys()};
    std::shared_ptr<SimDeviceModel> m_model;
    HidrawBackend m_backend;
};

inline const DeviceBenchKind kUhidBench{"uhid", [] { return std::make_unique<UhidBench>(); }};
