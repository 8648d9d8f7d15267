// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestLink.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/hid/sim/WaitUntil.h"
#include "simdevice/ThrottleModel.h"

inline std::chrono::milliseconds ElapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// A throttle on the simulated backend and a link looking for it.
struct LinkFixture : ::testing::Test {
    // Plugs a throttle in; with rate 0 it sends ordinary reports only when
    // the test asks, so every report a test sees is one it made.
    void Plug(FirmwareOptions options = {.reportLength = 64, .reportRateHz = 0}) {
        throttle = std::make_shared<ThrottleModel>(options);
        id = backend.Attach(throttle);
    }

    // Plugs a throttle in and connects to it; returns once the reader thread waits for a report.
    void Connect(FirmwareOptions options = {.reportLength = 64, .reportRateHz = 0}) {
        Plug(options);
        link.DiscoverDevice();
        ASSERT_TRUE(link.IsConnected());
        if (options.reportRateHz == 0) {
            ASSERT_TRUE(WaitUntil([&] { return backend.GetCounters(id).readsWaiting == 1; }));
        }
    }

    SimDeviceCounters Counters() const { return backend.GetCounters(id); }

    SimHidBackend backend;
    TestLink link{backend, kThrottleVendorProductWord};
    std::shared_ptr<ThrottleModel> throttle;
    SimHidBackend::DeviceId id = -1;
};
