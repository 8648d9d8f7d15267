// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window beside a program started with --simulate: the controls of the
// simulated device's axes (added by the device's own panel), a switch to plug
// it in and out, and its EEPROM bytes with the last write's changes
// highlighted, a button to erase them and a switch that makes the device
// ignore writes, to see what the tools do when a write does not arrive. The panel never takes the
// keyboard, so SPACE stays with the calibration dialog while the user drags the axes here.

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/FirmwareModel.h"
#include "simdevice/panel/EepromView.h"

class QAbstractSlider;
class QPushButton;

class DevicePanel : public QWidget {
public:
    // Shows the EEPROM from nFirstAddress on, nCount bytes.
    DevicePanel(const QString& title, SimHidBackend& backend, SimHidBackend::DeviceId id,
                int nFirstAddress, int nCount);

    // Shows the panel to the right of the window, the two centred on the
    // screen, or below it where the screen is too narrow, on the screen's free
    // area; in a Wayland session as a popup at the right of the window, which
    // stays beside it.
    // The panel belongs to that window's tool from then on: closing the panel
    // closes the window; a popup that the compositor takes away comes back.
    void PlaceBeside(QWidget& window);

    // Where a dialog and a panel of these (frame) sizes go on the screen's
    // free area: their top left corners.
    static std::pair<QPoint, QPoint> Arrange(const QRect& available, const QSize& dialog,
                                             const QSize& panel);

protected:
    void closeEvent(QCloseEvent* event) override;
    // At the right of the tool's window as Qt has it now.
    void ShowBesideTool();

    // Where a device's panel adds its axis controls, above the plug switch.
    QVBoxLayout* AxisArea() const { return m_pAxisArea; }
    // A button that does not take the keyboard from the dialog.
    QPushButton* AddButton(QLayout* layout, const QString& text,
                           const std::function<void()>& action);
    SimHidBackend& Backend() const { return m_backend; }
    SimHidBackend::DeviceId DeviceId() const { return m_id; }
    std::shared_ptr<FirmwareModel> Model() const;
    // Called on every refresh, for readouts of the axes.
    virtual void OnRefresh() {}

    // Keeps a slider or button of the panel from taking the keyboard.
    static void KeepKeyboardAway(QWidget* widget);
    // A reading as the tools print it: 0x and four upper-case hex digits.
    static QString HexReading(uint16_t reading);

private:
    void Refresh();

    SimHidBackend& m_backend;
    const SimHidBackend::DeviceId m_id;
    QVBoxLayout* m_pAxisArea;
    QCheckBox* m_pPlugged;
    QCheckBox* m_pIgnoreWrites;
    QLabel* m_pEepromCaption;
    EepromView* m_pEeprom;
    QTimer m_refresh;
    QPointer<QWidget> m_pTool;           // the window the panel was placed beside
    bool m_bPopup = false;               // a Wayland popup of that window
    QMetaObject::Connection m_comeBack;  // shows the popup again once the tool has the keyboard
};
