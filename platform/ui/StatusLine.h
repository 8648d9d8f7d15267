// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The line along the bottom of a dialog that says where the device stands.
// Screen readers are told of every change, as they would be of a status bar.

#include <QString>

namespace ui {

class DialogBase;

// Sets the text of the static text control nId; a text equal to the one shown
// changes nothing and tells nobody. False for an id that is no static text.
bool SetStatusText(DialogBase& dialog, int nId, const QString& text);

// The text the control shows; empty for an id that is no static text.
QString StatusText(const DialogBase& dialog, int nId);

}  // namespace ui
