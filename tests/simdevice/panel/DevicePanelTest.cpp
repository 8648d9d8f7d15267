// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <array>
#include <memory>

#include "platform/ui/QtTestEnvironment.h"
#include "simdevice/ThrottleModel.h"
#include "simdevice/panel/ThrottlePanel.h"

namespace {

template <class Widget>
Widget* FindByText(QWidget& parent, const QString& text) {
    for (Widget* widget : parent.findChildren<Widget*>()) {
        if (widget->text() == text) {
            return widget;
        }
    }
    return nullptr;
}

// Catches a panel whose "Ignore writes" switch does not reach the device or
// whose "Erase EEPROM" leaves bytes that are not 0xFF.
TEST(DevicePanelTest, IgnoreWritesAndEraseActOnTheDevice) {
    SimHidBackend backend;
    const auto model = std::make_shared<ThrottleModel>();
    std::array<uint8_t, 4> bytes = {1, 2, 3, 4};
    model->PresetEeprom(20, bytes);
    ThrottlePanel panel(backend, backend.Attach(model));

    auto* ignore = FindByText<QCheckBox>(panel, QStringLiteral("Ignore writes"));
    ASSERT_NE(ignore, nullptr);
    EXPECT_FALSE(ignore->isChecked());
    ignore->click();
    EXPECT_TRUE(model->IgnoresWrites());
    ignore->click();
    EXPECT_FALSE(model->IgnoresWrites());

    auto* erase = FindByText<QPushButton>(panel, QStringLiteral("Erase EEPROM"));
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->focusPolicy(), Qt::NoFocus);  // SPACE stays with the dialog
    erase->click();
    std::array<uint8_t, kEepromSize> erased{};
    erased.fill(0xFF);
    EXPECT_EQ(model->Eeprom(), erased);
}

}  // namespace

namespace {

// Catches a panel placed over the dialog or off the screen: on a screen
// 1280x800 (and wider) the two stand side by side, the throttle's panel
// narrow enough for it beside a dialog in the middle; on a narrower screen
// one above the other; on one too small for that, both kept on it.
TEST(DevicePanelTest, ArrangedBesideOrBelowTheDialogOnTheScreen) {
    SimHidBackend backend;
    const SimHidBackend::DeviceId id = backend.Attach(std::make_shared<ThrottleModel>());
    ThrottlePanel panel(backend, id);
    panel.adjustSize();
    const QSize dialog(366, 611);  // the throttle's dialog
    const QSize size = panel.size();
    EXPECT_LE(size.width() + 12, (1280 - dialog.width()) / 2);
    const struct {
        QRect screen;
        bool bBeside, bBelow;
    } cases[] = {
        {{0, 0, 1280, 800}, true, false},
        {{0, 30, 1920, 1050}, true, false},
        {{0, 0, 768, 1366}, false, true},
        {{0, 0, 640, 480}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width());
        const auto [dialogAt, panelAt] = DevicePanel::Arrange(c.screen, dialog, size);
        const QRect dialogRect(dialogAt, dialog), panelRect(panelAt, size);
        EXPECT_TRUE(c.screen.contains(panelRect)) << panelAt.x() << "," << panelAt.y();
        EXPECT_EQ(dialogRect.intersects(panelRect), !c.bBeside && !c.bBelow);
        if (c.bBeside) {
            EXPECT_GT(panelRect.left(), dialogRect.right());
            EXPECT_EQ(panelRect.top(), dialogRect.top());
        }
        if (c.bBelow) {
            EXPECT_GT(panelRect.top(), dialogRect.bottom());
        }
        if (c.screen.height() >= dialog.height()) {
            EXPECT_TRUE(c.screen.contains(dialogRect));
        }
    }
}

}  // namespace
