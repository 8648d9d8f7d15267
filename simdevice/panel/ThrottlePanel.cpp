// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice/panel/ThrottlePanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

using Axis = ThrottleModel::Axis;

// Positions a real throttle reports at the marks the steps name. Readings grow
// from the levers' MAX end to their OFF end; IDLE sits a little before OFF.
constexpr uint16_t kLeverMax = 0x0500, kLeverIdle = 0xE000, kLeverOff = 0xFA00;
constexpr uint16_t kTrimDecr = 0x0200, kTrimCentre = 0x7F80, kTrimIncr = 0xFE00;
constexpr uint16_t kSlewCentre = 0x8000;

}  // namespace

// The panel shows EEPROM bytes 0 to 62 and one row per axis. All five axes need their row here,
// since OnRefresh follows the slider and label pointers of every entry in m_rows.
ThrottlePanel::ThrottlePanel(SimHidBackend& backend, SimHidBackend::DeviceId id)
    : DevicePanel(QStringLiteral("Simulated throttle"), backend, id, 0, 63),
      m_pAxes(new QGridLayout),
      m_pCoupled(new QCheckBox(QStringLiteral("Levers coupled (move together)"))) {
    AxisArea()->addLayout(m_pAxes);
    AddAxisRow(Axis::SlewX, QStringLiteral("Slew X"), QStringLiteral("left"),
               QStringLiteral("right"), {{QStringLiteral("Centre"), kSlewCentre}});
    AddAxisRow(Axis::SlewY, QStringLiteral("Slew Y"), QStringLiteral("up"), QStringLiteral("down"),
               {{QStringLiteral("Centre"), kSlewCentre}});
    AddAxisRow(Axis::Trim, QStringLiteral("Trim"), QStringLiteral("DECR"), QStringLiteral("INCR"),
               {{QStringLiteral("DECR"), kTrimDecr},
                {QStringLiteral("Centre detent"), kTrimCentre},
                {QStringLiteral("INCR"), kTrimIncr}});
    // Named so that both levers can share it: the variable keeps the list's backing array alive
    // until the constructor returns.
    const std::initializer_list<std::pair<QString, uint16_t>> leverMarks = {
        {QStringLiteral("MAX"), kLeverMax},
        {QStringLiteral("IDLE"), kLeverIdle},
        {QStringLiteral("OFF"), kLeverOff}};
    AddAxisRow(Axis::LeftLever, QStringLiteral("Left lever"), QStringLiteral("MAX"),
               QStringLiteral("OFF"), leverMarks);
    AddAxisRow(Axis::RightLever, QStringLiteral("Right lever"), QStringLiteral("MAX"),
               QStringLiteral("OFF"), leverMarks);
    KeepKeyboardAway(m_pCoupled);
    m_pCoupled->setChecked(true);
    AxisArea()->addWidget(m_pCoupled);
}

// Null when there is no model or it is not a ThrottleModel; SetAxis and OnRefresh then do nothing.
std::shared_ptr<ThrottleModel> ThrottlePanel::Throttle() const {
    return std::dynamic_pointer_cast<ThrottleModel>(Model());
}

void ThrottlePanel::AddAxisRow(Axis axis, const QString& name, const QString& lowEnd,
                               const QString& highEnd,
                               std::initializer_list<std::pair<QString, uint16_t>> presets) {
    const int line = m_pAxes->rowCount();
    AxisRow& row = m_rows[static_cast<size_t>(axis)];
    row.pSlider = new QSlider(Qt::Horizontal);
    // The full 16-bit range, so the cast in the valueChanged handler below loses nothing.
    row.pSlider->setRange(0, 0xFFFF);
    row.pSlider->setPageStep(0x1000);
    row.pSlider->setMinimumWidth(160);
    KeepKeyboardAway(row.pSlider);
    row.pReading = new QLabel;
    row.pReading->setMinimumWidth(row.pReading->fontMetrics().horizontalAdvance("0x0000  "));
    auto* title = new QLabel(name);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_pAxes->addWidget(title, line, 0);
    m_pAxes->addWidget(new QLabel(lowEnd), line, 1, Qt::AlignRight);
    m_pAxes->addWidget(row.pSlider, line, 2);
    m_pAxes->addWidget(new QLabel(highEnd), line, 3);
    m_pAxes->addWidget(row.pReading, line, 4);
    // The marks on a line of their own below the slider: the panel stays
    // narrow enough to stand beside the dialog on a screen 1280 pixels wide.
    auto* buttons = new QHBoxLayout;
    for (const auto& [label, reading] : presets) {
        // The button's action outlives the preset list, so it captures a copy of the reading.
        const uint16_t value = reading;
        AddButton(buttons, label, [this, axis, value] { SetAxis(axis, value); });
    }
    buttons->addStretch();
    m_pAxes->addLayout(buttons, line + 1, 1, 1, 4);
    connect(row.pSlider, &QSlider::valueChanged, this,
            [this, axis](int value) { SetAxis(axis, static_cast<uint16_t>(value)); });
}

// Slider moves and preset buttons both end here. The reading goes into the model first, then
// OnRefresh brings the sliders and labels in line with it, which is also how the slider of a
// coupled lever follows.
void ThrottlePanel::SetAxis(Axis axis, uint16_t reading) {
    const auto throttle = Throttle();
    if (!throttle) {
        return;
    }
    throttle->SetAxis(axis, reading);
    // With the box checked, IDLE on the left lever writes 0xE000 to the right one too; slew and
    // trim move alone.
    if (m_pCoupled->isChecked() && (axis == Axis::LeftLever || axis == Axis::RightLever)) {
        throttle->SetAxis(axis == Axis::LeftLever ? Axis::RightLever : Axis::LeftLever, reading);
    }
    OnRefresh();
}

void ThrottlePanel::OnRefresh() {
    const auto throttle = Throttle();
    if (!throttle) {
        return;
    }
    for (size_t i = 0; i < kAxisCount; ++i) {
        const uint16_t reading = throttle->GetAxis(static_cast<Axis>(i));
        AxisRow& row = m_rows[i];
        if (row.pSlider->value() != reading) {
            // Without the blocker, setValue would emit valueChanged and call SetAxis again. With
            // coupling on and the levers at 0x0500 and 0xE000 in the model, showing one would then
            // overwrite the other.
            const QSignalBlocker quiet(row.pSlider);
            row.pSlider->setValue(reading);
        }
        row.pReading->setText(HexReading(reading));
    }
}
