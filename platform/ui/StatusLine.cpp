// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/StatusLine.h"

#include "platform/ui/DialogBase.h"

#include <QAccessible>
#include <QLabel>

namespace ui {
namespace {

QLabel* StatusLabel(const DialogBase& dialog, int nId) {
    return dialog.ControlKindOf(nId) == ControlKind::StaticText
               ? static_cast<QLabel*>(dialog.Control(nId))
               : nullptr;
}

}  // namespace

bool SetStatusText(DialogBase& dialog, int nId, const QString& text) {
    QLabel* label = StatusLabel(dialog, nId);
    if (label == nullptr) {
        return false;
    }
    if (label->text() == text) {
        return true;
    }
    label->setText(text);
    // A text set just before a long task on this thread (the EEPROM write)
    // is to be seen during it, not after.
    label->repaint();
    // The name is what a screen reader speaks; the alert makes it speak the
    // change although the line never has the focus.
    label->setAccessibleName(text);
    QAccessibleEvent nameChanged(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Announce(dialog, text);
    return true;
}

QString StatusText(const DialogBase& dialog, int nId) {
    const QLabel* label = StatusLabel(dialog, nId);
    return label == nullptr ? QString() : label->text();
}

}  // namespace ui
