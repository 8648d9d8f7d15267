// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice/panel/JoystickPanel.h"

#include "simdevice/SimulatedEeprom.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using Axis = JoystickModel::Axis;

// The readings the calibration steps check: the centre window and the
// thresholds that count as "reached" at the ends.
constexpr uint16_t kCentreLow = 0x7C00, kCentreHigh = 0x8400;
constexpr uint16_t kEndLow = 0x4000, kEndHigh = 0xC000;
constexpr uint16_t kCentre = 0x8000;
// The centre window's box on the pad is never smaller than this.
constexpr double kCentreBoxMinPx = 18;

}  // namespace

JoystickPad::JoystickPad(std::function<void(uint16_t, uint16_t)> moved, QWidget* parent)
    : QWidget(parent), m_moved(std::move(moved)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
}

void JoystickPad::SetPosition(uint16_t x, uint16_t y) {
    if (x != m_x || y != m_y) {
        m_x = x;
        m_y = y;
        update();
    }
}

QRectF JoystickPad::Travel() const {
    const double side = std::min(width(), height()) - 12.0;
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

double JoystickPad::ToPixels(uint16_t reading, double origin, double extent) const {
    return origin + extent * reading / 65535.0;
}

void JoystickPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF travel = Travel();
    painter.fillRect(travel, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(travel);

    const auto px = [&](uint16_t x) { return ToPixels(x, travel.left(), travel.width()); };
    const auto py = [&](uint16_t y) { return ToPixels(y, travel.top(), travel.height()); };
    // The ends that count as reached, and the centre window.
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    painter.drawLine(QPointF(px(kEndLow), travel.top()), QPointF(px(kEndLow), travel.bottom()));
    painter.drawLine(QPointF(px(kEndHigh), travel.top()), QPointF(px(kEndHigh), travel.bottom()));
    painter.drawLine(QPointF(travel.left(), py(kEndLow)), QPointF(travel.right(), py(kEndLow)));
    painter.drawLine(QPointF(travel.left(), py(kEndHigh)), QPointF(travel.right(), py(kEndHigh)));

    const QPointF stick(px(m_x), py(m_y));
    painter.setPen(QPen(QColor(208, 24, 24), 2));
    painter.drawLine(travel.center(), stick);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(stick, 7, 7);
    painter.setBrush(QColor(208, 24, 24));
    painter.drawEllipse(stick, 1.5, 1.5);

    // The centre window last, over the stick: at its true size it is a few
    // pixels wide, so it is drawn at least as wide as the stick's ring.
    QRectF centre(QPointF(px(kCentreLow), py(kCentreLow)),
                  QPointF(px(kCentreHigh), py(kCentreHigh)));
    const double side = std::max(centre.width(), kCentreBoxMinPx);
    centre.setSize(QSizeF(side, side));
    centre.moveCenter(QPointF(px(kCentre), py(kCentre)));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(40, 150, 40), 2));
    painter.drawRect(centre);
}

void JoystickPad::mousePressEvent(QMouseEvent* event) {
    MoveTo(event->position());
}

void JoystickPad::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        MoveTo(event->position());
    }
}

void JoystickPad::MoveTo(QPointF point) {
    const QRectF travel = Travel();
    const auto reading = [](double offset, double extent) {
        return static_cast<uint16_t>(std::lround(std::clamp(offset / extent, 0.0, 1.0) * 65535.0));
    };
    const uint16_t x = reading(point.x() - travel.left(), travel.width());
    const uint16_t y = reading(point.y() - travel.top(), travel.height());
    SetPosition(x, y);
    m_moved(x, y);
}

JoystickPanel::JoystickPanel(SimHidBackend& backend, SimHidBackend::DeviceId id)
    : DevicePanel(QStringLiteral("Simulated joystick"), backend, id, 110, 18),
      m_pPad(new JoystickPad([this](uint16_t x, uint16_t y) { SetStick(x, y); })),
      m_pReading(new QLabel),
      m_pUnit(new QLabel) {
    AxisArea()->addWidget(
        new QLabel(QStringLiteral("Drag the stick. The green box is the centre the first step\n"
                                  "checks; the dashed lines are the ends the other steps check.")));
    AxisArea()->addWidget(m_pPad, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pReading);
    row->addStretch();
    AddButton(row, QStringLiteral("Centre"), [this] { SetStick(kCentre, kCentre); });
    AxisArea()->addLayout(row);
    auto* units = new QHBoxLayout;
    units->addWidget(m_pUnit);
    units->addStretch();
    m_pNewJoystick =
        AddButton(units, QStringLiteral("Plug in a new joystick"), [this] { PlugInNewJoystick(); });
    AxisArea()->addLayout(units);
    OnRefresh();
}

std::shared_ptr<JoystickModel> JoystickPanel::Joystick() const {
    return std::dynamic_pointer_cast<JoystickModel>(Model());
}

void JoystickPanel::SetStick(uint16_t x, uint16_t y) {
    if (const auto joystick = Joystick()) {
        joystick->SetAxis(Axis::X, x);
        joystick->SetAxis(Axis::Y, y);
    }
    OnRefresh();
}

void JoystickPanel::PlugInNewJoystick() {
    // Only an unplugged joystick can be swapped: the calibration dialog must
    // see the old one go before the next one arrives.
    if (Backend().IsPlugged(DeviceId())) {
        return;
    }
    // The next joystick keeps its EEPROM where the last one did: there is
    // one simulated joystick for vyrncal --simulate to meet.
    auto next = std::make_shared<JoystickModel>();
    if (const auto previous = Joystick(); previous && !previous->EepromFile().empty()) {
        std::string ignored;
        KeepEepromInFile(*next, previous->EepromFile(), ignored);
    }
    Backend().Replug(DeviceId(), next);
    ++m_nUnit;
    OnRefresh();
}

void JoystickPanel::OnRefresh() {
    const auto joystick = Joystick();
    if (!joystick) {
        return;
    }
    const uint16_t x = joystick->GetAxis(Axis::X);
    const uint16_t y = joystick->GetAxis(Axis::Y);
    m_pPad->SetPosition(x, y);
    m_pReading->setText(QStringLiteral("X %1   Y %2").arg(HexReading(x), HexReading(y)));
    m_pUnit->setText(QStringLiteral("Joystick #%1").arg(m_nUnit));
    m_pNewJoystick->setEnabled(!Backend().IsPlugged(DeviceId()));
}
