// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated joystick's panel: a pad to drag the stick, and a fresh unit
// to plug in after one has been calibrated, as the user would plug in the
// next joystick.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "simdevice/JoystickModel.h"
#include "simdevice/panel/DevicePanel.h"

// A square standing for the stick's travel: low X left, low Y up, as the
// joystick reports them. It marks the centre window and the end thresholds
// the calibration steps check.
class JoystickPad : public QWidget {
public:
    explicit JoystickPad(std::function<void(uint16_t x, uint16_t y)> moved,
                         QWidget* parent = nullptr);

    void SetPosition(uint16_t x, uint16_t y);
    QSize sizeHint() const override { return {200, 200}; }
    QSize minimumSizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF Travel() const;
    double ToPixels(uint16_t reading, double origin, double extent) const;
    void MoveTo(QPointF point);

    std::function<void(uint16_t, uint16_t)> m_moved;
    uint16_t m_x = 0x8000;
    uint16_t m_y = 0x8000;
};

class JoystickPanel : public DevicePanel {
public:
    JoystickPanel(SimHidBackend& backend, SimHidBackend::DeviceId id);

    void SetStick(uint16_t x, uint16_t y);

protected:
    void OnRefresh() override;

private:
    std::shared_ptr<JoystickModel> Joystick() const;
    void PlugInNewJoystick();

    JoystickPad* m_pPad;
    QLabel* m_pReading;
    QPushButton* m_pNewJoystick = nullptr;
    int m_nUnit = 1;
    QLabel* m_pUnit;
};
