// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated throttle's panel: a slider per axis with the positions the
// calibration steps ask for, the levers coupled as the user couples them.

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

#include <array>
#include <memory>

#include "simdevice/ThrottleModel.h"
#include "simdevice/panel/DevicePanel.h"

class ThrottlePanel : public DevicePanel {
public:
    ThrottlePanel(SimHidBackend& backend, SimHidBackend::DeviceId id);

    // Sets an axis as the slider would (tests and the preset buttons).
    void SetAxis(ThrottleModel::Axis axis, uint16_t reading);

protected:
    void OnRefresh() override;

private:
    static constexpr size_t kAxisCount = 5;
    struct AxisRow {
        QSlider* pSlider = nullptr;
        QLabel* pReading = nullptr;
    };

    void AddAxisRow(ThrottleModel::Axis axis, const QString& name, const QString& lowEnd,
                    const QString& highEnd,
                    std::initializer_list<std::pair<QString, uint16_t>> presets);
    std::shared_ptr<ThrottleModel> Throttle() const;

    std::array<AxisRow, kAxisCount> m_rows;
    QGridLayout* m_pAxes;
    QCheckBox* m_pCoupled;
};
