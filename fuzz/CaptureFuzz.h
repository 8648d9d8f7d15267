#pragma once

// What the two capture targets share: Qt's offscreen application that their
// dialogs need, made once, and the report an input stands for.

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <span>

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
    report.bytesRead = std::min<uint32_t>(static_cast<uint32_t>(data[0] | (data[1] << 8)),
                                          static_cast<uint32_t>(report.buffer.size()));
    return true;
}

inline void StartOffscreenApplication() {
    static char name[] = "vyrn-fuzz";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
}
