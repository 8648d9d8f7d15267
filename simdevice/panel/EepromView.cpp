// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice/panel/EepromView.h"

#include <QFontDatabase>
#include <QPainter>

// Draws a range of a 256-byte EEPROM as a hex grid. SetContents keeps its own copy of the whole
// image and the set of changed addresses, and asks for a repaint only when either differs.
// paintEvent draws from those copies, with the same cell size and label width that sizeHint uses,
// so the grid fits the size asked for. nFirstAddress + nCount must not exceed 256, since
// paintEvent indexes both by address.
EepromView::EepromView(int nFirstAddress, int nCount, QWidget* parent)
    : QWidget(parent), m_nFirstAddress(nFirstAddress), m_nCount(nCount) {
    // A named family rather than the desktop's fixed font, so that the panel
    // (and the guide's screenshots of it) look the same on every machine
    // that has the fonts the tools install with.
    QFont fixed(QStringLiteral("DejaVu Sans Mono"),
                QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSize());
    fixed.setStyleHint(QFont::Monospace);
    setFont(fixed);
}

void EepromView::SetContents(std::span<const uint8_t, 256> eeprom,
                             std::span<const uint8_t> changed) {
    std::bitset<256> changedSet;
    for (uint8_t address : changed) {
        changedSet.set(address);
    }
    if (std::equal(eeprom.begin(), eeprom.end(), m_bytes.begin()) && changedSet == m_changed) {
        return;
    }
    std::copy(eeprom.begin(), eeprom.end(), m_bytes.begin());
    m_changed = changedSet;
    update();
}

QSize EepromView::CellSize() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("00 ")), metrics.height() + 2};
}

QSize EepromView::sizeHint() const {
    const QSize cell = CellSize();
    const int labelWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("000: "));
    return {labelWidth + cell.width() * kBytesPerRow, cell.height() * Rows()};
}

void EepromView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize cell = CellSize();
    const int labelWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("000: "));
    const QColor highlight(255, 214, 102);
    for (int i = 0; i < m_nCount; ++i) {
        const int address = m_nFirstAddress + i;
        // With 63 bytes, i = 62 lands in row 3, column 14, in the last of the four rows that
        // Rows() rounds up to.
        const int row = i / kBytesPerRow;
        const int column = i % kBytesPerRow;
        const int y = row * cell.height();
        // Row labels are decimal and count from the first address, not from a multiple of 16: 18
        // bytes from 110 give the labels 110 and 126.
        if (column == 0) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(QRect(0, y, labelWidth, cell.height()), Qt::AlignVCenter,
                             QStringLiteral("%1:").arg(address, 3, 10, QLatin1Char(' ')));
        }
        // The box is two pixels narrower than its cell, which keeps neighbouring highlights apart.
        const QRect box(labelWidth + column * cell.width(), y, cell.width() - 2, cell.height());
        if (m_changed.test(static_cast<size_t>(address))) {
            painter.fillRect(box, highlight);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box, Qt::AlignCenter,
                         QStringLiteral("%1")
                             .arg(m_bytes[static_cast<size_t>(address)], 2, 16, QLatin1Char('0'))
                             .toUpper());
    }
}
