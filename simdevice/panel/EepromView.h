// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated device's EEPROM bytes of one address range, sixteen to a row,
// with the bytes that the last write changed highlighted.

#include <QWidget>

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

class EepromView : public QWidget {
public:
    EepromView(int nFirstAddress, int nCount, QWidget* parent = nullptr);

    void SetContents(std::span<const uint8_t, 256> eeprom, std::span<const uint8_t> changed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kBytesPerRow = 16;

    int Rows() const { return (m_nCount + kBytesPerRow - 1) / kBytesPerRow; }
    QSize CellSize() const;

    const int m_nFirstAddress;
    const int m_nCount;
    std::array<uint8_t, 256> m_bytes{};
    std::bitset<256> m_changed;
};
