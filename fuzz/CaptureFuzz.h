// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the two capture targets share: Qt's offscreen application that their
// dialogs need, made once, and the report an input stands for.

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/ByteOrder.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/ScriptedUserPrompts.h"

// The first two bytes (little-endian) are the report's own length, as the
// device link passes it, at most the buffer's; the rest is the buffer.
struct FuzzReport {
    std::span<const uint8_t> buffer;
    uint32_t bytesRead = 0;
};

inline bool TakeReport(const uint8_t* data, size_t size, FuzzReport& report) {
    if (size < 2) {
        return false;
    }
    report.buffer = std::span<const uint8_t>(data + 2, size - 2);
    report.bytesRead = std::min<uint32_t>(Get16({data, 2}, 0, ByteOrder::LittleEndian),
                                          static_cast<uint32_t>(report.buffer.size()));
    return true;
}

// The one dialog of a target, made on the first input, on Qt's offscreen
// platform and a backend without devices: only its capture step runs.
template <class Dialog>
Dialog& CaptureDialog() {
    static char name[] = "vyrn-fuzz";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    static SimHidBackend backend;
    static ui::ScriptedUserPrompts prompts;
    static const std::unique_ptr<Dialog> dialog = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static QApplication application(argc, argv);
        return std::make_unique<Dialog>(backend, prompts);
    }();
    return *dialog;
}
