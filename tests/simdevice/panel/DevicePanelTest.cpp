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
