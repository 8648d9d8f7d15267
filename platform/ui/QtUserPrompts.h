// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The prompts a person answers: Qt's message boxes and file dialog.

#include "platform/ui/UserPrompts.h"

namespace ui {

class QtUserPrompts final : public UserPrompts {
public:
    void ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                     const QString& detail) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    // Qt's own file dialog rather than the desktop's, so that a path in a folder that
    // does not exist is refused by the dialog on every desktop.
    std::optional<QString> AskSavePath(QWidget* owner, const SaveFileSettings& settings) override;
};

}  // namespace ui
