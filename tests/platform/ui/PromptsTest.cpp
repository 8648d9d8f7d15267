// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include "platform/ui/QtUserPrompts.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

TEST(ScriptedPrompts, RecordsBoxesAndSaveDialogsInOrderAndAnswersFromTheQueue) {
    // Catches a script that loses the order of boxes and dialogs, a field of a box, or
    // answers that do not come in turn; with no answer left a dialog is cancelled.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    prompts.QueueSavePath(QStringLiteral("/tmp/a.txt"));
    prompts.QueueSaveCancel();

    ui::SaveFileSettings settings;
    settings.initialFileName = QStringLiteral("Vyrn_Throttle_FW.txt");
    dialog.ShowMessage(QStringLiteral("Fail on CreateFile!"), QStringLiteral("Debug"),
                       ui::MessageIcon::None, QStringLiteral("Permission denied"));
    EXPECT_EQ(dialog.AskSavePath(settings), QStringLiteral("/tmp/a.txt"));
    dialog.ShowMessage(QStringLiteral("Cannot save file to disk."), QStringLiteral("Title"),
                       ui::MessageIcon::Error);
    EXPECT_EQ(dialog.AskSavePath(settings), std::nullopt);
    EXPECT_EQ(dialog.AskSavePath(settings), std::nullopt);

    const ui::ShownMessage first{QStringLiteral("Fail on CreateFile!"), QStringLiteral("Debug"),
                                 ui::MessageIcon::None, QStringLiteral("Permission denied")};
    const ui::ShownMessage second{QStringLiteral("Cannot save file to disk."),
                                  QStringLiteral("Title"), ui::MessageIcon::Error, QString()};
    const std::vector<ui::Prompt> expected = {first, ui::AskedSavePath{settings}, second,
                                              ui::AskedSavePath{settings},
                                              ui::AskedSavePath{settings}};
    EXPECT_EQ(prompts.Prompts(), expected);
    EXPECT_EQ(prompts.Messages(), (std::vector<ui::ShownMessage>{first, second}));
}

struct BoxCase {
    ui::MessageIcon icon;
    QMessageBox::Icon qtIcon;
    const char* pszDetail;
};

TEST(QtPrompts, MessageBoxShowsTextCaptionIconDetailAndOneOkButton) {
    // Catches a box with the wrong icon, the caption and text swapped, a detail line
    // lost, or other buttons than OK; and a box that is not modal and owned by the
    // dialog.
    const BoxCase cases[] = {
        {ui::MessageIcon::None, QMessageBox::NoIcon, ""},
        {ui::MessageIcon::Information, QMessageBox::Information, ""},
        {ui::MessageIcon::Error, QMessageBox::Critical, "No such device"},
    };
    ui::QtUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.StartModeless();
    for (const BoxCase& c : cases) {
        bool bChecked = false;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("Cannot read EEPROM!"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
            EXPECT_EQ(box->icon(), c.qtIcon);
            EXPECT_EQ(box->informativeText(), QString::fromUtf8(c.pszDetail));
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box->parentWidget(), &dialog);
            bChecked = true;
            box->button(QMessageBox::Ok)->click();
        });
        dialog.ShowMessage(QStringLiteral("Cannot read EEPROM!"), QStringLiteral("Caption"), c.icon,
                           QString::fromUtf8(c.pszDetail));
        EXPECT_TRUE(bChecked);
    }
}

class QtSaveDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        settings.initialFileName = QStringLiteral("Vyrn_Throttle_FW.txt");
    }

    // Types a name into the file dialog and presses Save.
    static void TypeAndSave(QFileDialog* fileDialog, const QString& name) {
        auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText(name);
        static_cast<QDialog*>(fileDialog)->accept();
    }

    QTemporaryDir folder;
    ui::SaveFileSettings settings;
    ui::QtUserPrompts prompts;
};

TEST_F(QtSaveDialog, RefusesAFolderThatDoesNotExistAndAddsTheSuffix) {
    // Catches a path in a missing folder returned to the program, whose save can then
    // only fail, and a chosen name without the default suffix.
    bool bRefused = false;
    const QString missing = folder.filePath(QStringLiteral("missing/dump"));
    WhenModalShown<QFileDialog>([&](QFileDialog* fileDialog) {
        EXPECT_EQ(fileDialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(fileDialog->nameFilters(), QStringList{QStringLiteral("Text files (*.txt)")});
        EXPECT_TRUE(fileDialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(fileDialog->testOption(QFileDialog::DontConfirmOverwrite));
        auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        EXPECT_EQ(nameEdit->text(), QStringLiteral("Vyrn_Throttle_FW.txt"));

        WhenModalShown<QMessageBox>([&](QMessageBox* refusal) {
            bRefused = refusal->text().contains(QStringLiteral("does not exist"));
            refusal->accept();
            // Still open: now a name in a folder that exists.
            WhenModalShown<QFileDialog>([&](QFileDialog* again) {
                TypeAndSave(again, folder.filePath(QStringLiteral("dump")));
            });
        });
        TypeAndSave(fileDialog, missing);
    });
    const std::optional<QString> path = prompts.AskSavePath(nullptr, settings);
    EXPECT_TRUE(bRefused);
    EXPECT_EQ(path, folder.filePath(QStringLiteral("dump.txt")));
}

TEST_F(QtSaveDialog, AsksBeforeReplacingAFileAndCancelGivesNothing) {
    // Catches an existing file replaced without asking, and a cancelled dialog that
    // returns the name typed into it.
    QFile existing(folder.filePath(QStringLiteral("old.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    bool bAsked = false;
    WhenModalShown<QFileDialog>([&](QFileDialog* fileDialog) {
        WhenModalShown<QMessageBox>([&](QMessageBox* question) {
            bAsked = true;
            question->button(QMessageBox::No)->click();
            WhenModalShown<QFileDialog>([](QFileDialog* again) { again->reject(); });
        });
        TypeAndSave(fileDialog, existing.fileName());
    });
    EXPECT_EQ(prompts.AskSavePath(nullptr, settings), std::nullopt);
    EXPECT_TRUE(bAsked);
}

}  // namespace
