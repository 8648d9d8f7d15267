// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a dialog asks of the user beside its own window: message boxes and the
// save-file dialog. The programs reach them through this interface so that their tests
// can answer in place of a person (ScriptedUserPrompts) while the programs themselves
// use real ones (QtUserPrompts).

#include <QString>

#include <optional>

class QWidget;

namespace ui {

enum class MessageIcon { None, Information, Error };

// Every save dialog of the programs saves a text file: only the file name it starts
// with differs.
struct SaveFileSettings {
    QString initialFileName;
    QString defaultSuffix = QStringLiteral("txt");
    QString nameFilter = QStringLiteral("Text files (*.txt)");
    bool bConfirmOverwrite = true;
    bool bFolderMustExist = true;
    friend bool operator==(const SaveFileSettings&, const SaveFileSettings&) = default;
};

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A modal message box with an OK button, owned by owner; returns when the user has
    // dismissed it. A detail, when given, stands on a line of its own below the text.
    virtual void ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon, const QString& detail) = 0;

    // A modal question with Yes and No buttons, No the default, owned by owner: true
    // when the user answered Yes; closing the box answers No.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;

    // A modal save-file dialog owned by owner: the full path of the file the user chose,
    // or nothing when the user cancelled.
    virtual std::optional<QString> AskSavePath(QWidget* owner,
                                               const SaveFileSettings& settings) = 0;
};

}  // namespace ui
