// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The device's axes as the user moves them: a bar per axis over the full
// scale of its readings, with the current reading, the range captured so far,
// a centre and a dead zone where the step knows them, or the stick as a
// crosshair in a square with the zone the step wants it in. What to show
// comes from a source the view asks on the user-interface thread, at most
// 30 times a second; the source reads values the reader thread keeps whole
// (single 16-bit atomics), so the view adds no lock and no work on that thread.

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

class DialogBase;

// Inclusive bounds, in readings.
struct ReadingSpan {
    std::uint16_t low = 0, high = 0xFFFF;
    bool operator==(const ReadingSpan&) const = default;
};

struct AxisBar {
    QString name;
    std::optional<std::uint16_t> reading;      // none: the axis is not read now
    std::optional<ReadingSpan> captured = {};  // none before the first reading
    std::optional<std::uint16_t> centre = {};
    QString centreWord = QStringLiteral("centre");  // what the centre mark is, in words
    std::optional<ReadingSpan> deadZone = {};
    bool operator==(const AxisBar&) const = default;
};

struct StickSquare {
    std::uint16_t x = 0x8000, y = 0x8000;                   // low X is left, low Y up
    std::optional<ReadingSpan> targetX = {}, targetY = {};  // the zone the step wants
    std::optional<ReadingSpan> capturedX = {}, capturedY = {};
    std::optional<ReadingSpan> centreAreaX = {}, centreAreaY = {};
    bool bShowReading = true;  // false: the crosshair marks the centre captured
    bool operator==(const StickSquare&) const = default;
};

struct Readings {
    std::vector<AxisBar> bars;
    std::optional<StickSquare> stick = {};
    // The calibration computed: screen readers are told every number.
    bool bResult = false;
    bool operator==(const Readings&) const = default;
};

using ReadingsSource = std::function<Readings()>;

// The readings in words for a screen reader: each axis's name and, for a
// result, its range, centre and dead zone in percent of the full scale.
QString DescribeReadings(const Readings& readings);

class ReadingsView : public QWidget {
public:
    static constexpr int kRefreshMs = 34;  // just under 30 refreshes a second

    // Placed below the status line nStatusId across its width; the dialog
    // grows by the room the view takes.
    ReadingsView(DialogBase& dialog, int nStatusId);

    // What to show from now on; an empty source hides the view.
    void SetSource(ReadingsSource source);

    // What was drawn last, for tests.
    const Readings& Shown() const { return m_shown; }
    // Asks the source now instead of at the next tick.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReadingsSource m_source;
    Readings m_shown;
    QTimer m_timer;
};

}  // namespace ui
