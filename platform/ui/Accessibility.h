// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screen readers read of a dialog's controls. Qt reaches them (through
// AT-SPI on Linux) with a control's accessible name, description and role;
// a static text's own text is its name, a picture has nothing to say unless
// the program gives it words. Each program keeps a table of these texts
// beside its steps, one line per control.

#include <QAccessibleWidget>

namespace ui {

struct AccessibleText {
    int nId;
    // nullptr: a static text's own text, on one line as it is read aloud; a
    // text without line breaks stays its name as the program changes it.
    const char* pszName;
    const char* pszDescription;  // nullptr: none of the table's
    // A step label: when the step shown changes, screen readers are told the
    // newly shown step's name, without the keyboard focus moving.
    bool bStep = false;
};

// A picture is a graphic to screen readers, not an empty pane.
class AccessiblePicture : public QAccessibleWidget {
public:
    explicit AccessiblePicture(QWidget* picture);
};

// Lets Qt make an AccessiblePicture for each ui::SvgPicture, and the
// notification of Announce. Installed once.
void InstallAccessiblePictures();

// Has screen readers speak text now, while the keyboard focus stays where it
// is. An alert of a label does not reach every reader (Qt's AT-SPI bridge
// passes on no alert, and a changed description is refused); an object of
// the notification role that appears is spoken by all of them. window keeps
// one such object, a pixel in its corner, shown anew for each text.
void Announce(QWidget& window, const QString& text);

}  // namespace ui
