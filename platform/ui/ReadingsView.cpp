// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/ReadingsView.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

#include "platform/ui/DialogBase.h"

namespace ui {

namespace {

// Draws readings as bars or as a crosshair in a square, and puts the same values into words.
// SetSource installs a function that a timer then polls through Refresh, which keeps the returned
// value in m_shown and asks for a repaint only when it has changed. paintEvent works from m_shown
// alone and never calls the source, so a repaint caused by the window system shows the last polled
// state. Percent and Along turn the 16-bit readings into the numbers and pixel positions used.
constexpr int kGapDlu = 4;      // between the status line and the view
constexpr int kHeightDlu = 66;  // room for five bars, or the stick's square
constexpr int kFullScale = 0xFFFF;

// Adding half the full scale before dividing rounds to the nearest percent: 0x8000 gives 3309567 /
// 65535 = 50, and 0xFFFF gives 100. The largest sum, 6586267, fits an int.
int Percent(std::uint16_t reading) {
    return (reading * 100 + kFullScale / 2) / kFullScale;
}

QString SpanInWords(const ReadingSpan& span) {
    return QStringLiteral("%1 to %2 %").arg(Percent(span.low)).arg(Percent(span.high));
}

const QColor kCaptured(0x9e, 0xc5, 0xf0);
const QColor kDeadZone(0xb0, 0xb0, 0xb0);
const QColor kTarget(0x8f, 0xd1, 0x8f);
const QColor kCentre(0xd0, 0x20, 0x20);

// Pixels along length for a reading: 0 at the start, the full scale at the end.
int Along(std::uint16_t reading, int start, int length) {
    // Scaling by length - 1 puts 0xFFFF on the last pixel, not one past it: start 10 and length
    // 100 give 109. The product is taken in 64 bits because a large length would overflow an int.
    return start + static_cast<int>(static_cast<long long>(reading) * (length - 1) / kFullScale);
}

// Paints from back to front: a dead zone covers the captured range it lies in, and the current
// reading comes last so that nothing hides it.
void DrawBar(QPainter& painter, const AxisBar& bar, const QRect& row, int nameWidth,
             const QColor& text) {
    painter.setPen(text);
    painter.drawText(QRect(row.left(), row.top(), nameWidth - 4, row.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, bar.name);
    const QRect track(row.left() + nameWidth, row.top() + 3, row.width() - nameWidth,
                      row.height() - 6);
    painter.fillRect(track, Qt::white);
    const auto band = [&](const ReadingSpan& span, const QColor& colour) {
        const int from = Along(span.low, track.left(), track.width());
        const int to = Along(span.high, track.left(), track.width());
        // Both corner points are inclusive, so a span whose low equals its high still shows as one
        // pixel column.
        painter.fillRect(QRect(QPoint(from, track.top()), QPoint(to, track.bottom())), colour);
    };
    if (bar.captured) {
        band(*bar.captured, kCaptured);
    }
    if (bar.deadZone) {
        band(*bar.deadZone, kDeadZone);
    }
    painter.setPen(Qt::darkGray);
    // A one-pixel outline extends a pixel beyond the rectangle's width and height, hence the -1 to
    // keep it on the track.
    painter.drawRect(track.adjusted(0, 0, -1, -1));
    if (bar.centre) {
        const int x = Along(*bar.centre, track.left(), track.width());
        painter.setPen(QPen(kCentre, 2));
        // The mark sticks out two pixels above and below the track, so it can still be seen when
        // the reading's line lies on top of it.
        painter.drawLine(x, track.top() - 2, x, track.bottom() + 2);
    }
    if (bar.reading) {
        const int x = Along(*bar.reading, track.left(), track.width());
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(x, track.top(), x, track.bottom());
    }
}

void DrawStick(QPainter& painter, const StickSquare& stick, const QRect& square) {
    painter.fillRect(square, Qt::white);
    // An axis without a span falls back to ReadingSpan's defaults, the full scale. With only x
    // given as 0 to 0x4000, the zone is the left quarter of the square at full height.
    const auto zone = [&](const std::optional<ReadingSpan>& x, const std::optional<ReadingSpan>& y,
                          const QColor& colour, bool bFill) {
        if (!x && !y) {
            return;
        }
        const ReadingSpan sx = x.value_or(ReadingSpan{}), sy = y.value_or(ReadingSpan{});
        const QRect rect(QPoint(Along(sx.low, square.left(), square.width()),
                                Along(sy.low, square.top(), square.height())),
                         QPoint(Along(sx.high, square.left(), square.width()),
                                Along(sy.high, square.top(), square.height())));
        if (bFill) {
            painter.fillRect(rect, colour);
        } else {
            painter.setPen(QPen(colour, 2));
            painter.drawRect(rect);
        }
    };
    zone(stick.targetX, stick.targetY, kTarget, true);
    zone(stick.centreAreaX, stick.centreAreaY, kDeadZone, true);
    // Outlined rather than filled, and after the fills, so the target and centre area stay visible
    // inside the captured range.
    zone(stick.capturedX, stick.capturedY, kCaptured.darker(130), false);
    painter.setPen(Qt::darkGray);
    painter.drawRect(square.adjusted(0, 0, -1, -1));
    const int x = Along(stick.x, square.left(), square.width());
    const int y = Along(stick.y, square.top(), square.height());
    painter.setPen(QPen(stick.bShowReading ? QColor(Qt::black) : kCentre, 2));
    painter.drawLine(x, square.top() + 1, x, square.bottom() - 1);
    painter.drawLine(square.left() + 1, y, square.right() - 1, y);
}

}  // namespace

// Live readings yield only names and a hint, as their numbers would be stale at once; a result
// yields its numbers, such as "captured 0 to 100 %, centre at 50 %".
QString DescribeReadings(const Readings& readings) {
    QStringList parts;
    for (const AxisBar& bar : readings.bars) {
        if (!readings.bResult) {
            parts.append(bar.name);
            continue;
        }
        QString text = bar.name + QStringLiteral(": captured ") +
                       (bar.captured ? SpanInWords(*bar.captured) : QStringLiteral("nothing"));
        if (bar.centre) {
            text += QStringLiteral(", %1 at %2 %").arg(bar.centreWord).arg(Percent(*bar.centre));
        }
        if (bar.deadZone) {
            text += QStringLiteral(", dead zone ") + SpanInWords(*bar.deadZone);
        }
        parts.append(text);
    }
    if (readings.stick) {
        const StickSquare& stick = *readings.stick;
        if (!readings.bResult) {
            parts.append(QStringLiteral("The stick, as a crosshair; the zone to reach is green"));
        } else {
            QString text = QStringLiteral("Stick: centre at %1 % across, %2 % down")
                               .arg(Percent(stick.x))
                               .arg(Percent(stick.y));
            // The words need both axes, unlike the drawing, which stretches a single one over the
            // whole square.
            if (stick.capturedX && stick.capturedY) {
                text += QStringLiteral(", reached ") + SpanInWords(*stick.capturedX) +
                        QStringLiteral(" across and ") + SpanInWords(*stick.capturedY) +
                        QStringLiteral(" down");
            }
            if (stick.centreAreaX && stick.centreAreaY) {
                text += QStringLiteral(", centre area ") + SpanInWords(*stick.centreAreaX) +
                        QStringLiteral(" across and ") + SpanInWords(*stick.centreAreaY) +
                        QStringLiteral(" down");
            }
            parts.append(text);
        }
    }
    // Without this, no bars and no stick would give a bare prefix and a full stop.
    if (parts.isEmpty()) {
        return {};
    }
    return (readings.bResult ? QStringLiteral("Calibration: ")
                             : QStringLiteral("Live readings: ")) +
           parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

// nStatusId must name an existing control, since its geometry is read unchecked. The view starts
// hidden with its timer stopped; SetSource starts both. Each view constructed makes the dialog
// taller again.
ReadingsView::ReadingsView(DialogBase& dialog, int nStatusId) : QWidget(&dialog) {
    const DialogBaseUnits units = dialog.BaseUnits();
    const QRect status = dialog.Control(nStatusId)->geometry();
    const int top = status.bottom() + 1 + DluToPixels(QSize(0, kGapDlu), units).height();
    const int height = DluToPixels(QSize(0, kHeightDlu), units).height();
    setGeometry(status.left(), top, status.width(), height);
    dialog.setFixedHeight(dialog.height() +
                          DluToPixels(QSize(0, kGapDlu + kHeightDlu), units).height());
    setAccessibleName(QStringLiteral("Readings"));
    hide();
    m_timer.setInterval(kRefreshMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
}

void ReadingsView::SetSource(ReadingsSource source) {
    m_source = std::move(source);
    // Forgetting the old readings makes Refresh compare the new source with an empty state, not
    // with what the previous source gave.
    m_shown = {};
    if (!m_source) {
        m_timer.stop();
        hide();
        return;
    }
    Refresh();
    // Refresh sets the description only for results, so live readings get theirs here, once per
    // source.
    setAccessibleDescription(DescribeReadings(m_shown));
    show();
    m_timer.start();
}

void ReadingsView::Refresh() {
    // Refresh is public and may be called with no source set; calling an empty std::function would
    // throw.
    if (!m_source) {
        return;
    }
    Readings readings = m_source();
    // Most ticks nothing moved: no repaint then.
    if (readings == m_shown) {
        return;
    }
    m_shown = std::move(readings);
    // Live readings change too often to be read out; a result is read whole.
    if (m_shown.bResult) {
        setAccessibleDescription(DescribeReadings(m_shown));
    }
    update();
}

void ReadingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect area = rect();
    if (m_shown.stick) {
        // The square's side is the view's full height, which leaves the rest of the width for the
        // text and bars.
        const QRect square(area.left(), area.top(), area.height(), area.height());
        DrawStick(painter, *m_shown.stick, square);
        const StickSquare& stick = *m_shown.stick;
        QString text = QStringLiteral("X %1 %\nY %2 %").arg(Percent(stick.x)).arg(Percent(stick.y));
        if (m_shown.bResult) {
            // replace changes text in place before the prefix is joined on: "X 50 %\nY 50 %"
            // becomes "Centre: X 50 %, Y 50 %".
            text =
                QStringLiteral("Centre: ") + text.replace(QLatin1Char('\n'), QStringLiteral(", "));
            if (stick.capturedX && stick.capturedY) {
                text += QStringLiteral("\nReached: X ") + SpanInWords(*stick.capturedX) +
                        QStringLiteral(", Y ") + SpanInWords(*stick.capturedY);
            }
            if (stick.centreAreaX && stick.centreAreaY) {
                text += QStringLiteral("\nCentre area (grey): X ") +
                        SpanInWords(*stick.centreAreaX) + QStringLiteral(", Y ") +
                        SpanInWords(*stick.centreAreaY);
            }
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area.adjusted(square.width() + 8, 0, 0, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
        // Moving the left edge keeps the right one, so any bars shown beside a stick get a
        // narrower area.
        area.setLeft(square.right() + 80);
    }
    if (m_shown.bars.empty()) {
        return;
    }
    // Rows share the height but grow no taller than a line of text plus 8 pixels: in 100 pixels
    // with a 16-pixel font, five bars get 20 each and two get 24. The empty check above prevents a
    // division by zero.
    const int rowHeight =
        std::min(area.height() / static_cast<int>(m_shown.bars.size()), fontMetrics().height() + 8);
    // One sample text sets the name column for each row, so the tracks line up; DrawBar leaves the
    // extra 4 pixels as a gap before the track.
    const int nameWidth = fontMetrics().horizontalAdvance(QStringLiteral("Right lever ")) + 4;
    for (std::size_t i = 0; i < m_shown.bars.size(); ++i) {
        DrawBar(painter, m_shown.bars[i],
                QRect(area.left(), area.top() + static_cast<int>(i) * rowHeight, area.width(),
                      rowHeight),
                nameWidth, palette().color(QPalette::WindowText));
    }
}

}  // namespace ui
