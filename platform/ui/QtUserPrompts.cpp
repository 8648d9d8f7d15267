// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/QtUserPrompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace ui {
namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Qt's dialog in save mode returns a typed path whatever its folder; this one stays
// open and says so, as a save into a folder that is not there can only fail later.
class SaveFileDialog final : public QFileDialog {
public:
    SaveFileDialog(QWidget* owner, const SaveFileSettings& settings)
        : QFileDialog(owner), m_bFolderMustExist(settings.bFolderMustExist) {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite, !settings.bConfirmOverwrite);
        setDefaultSuffix(settings.defaultSuffix);
        setNameFilter(settings.nameFilter);
        selectFile(settings.initialFileName);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (m_bFolderMustExist && !files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (!chosen.absoluteDir().exists()) {
                QMessageBox::warning(
                    this, windowTitle(),
                    tr("The folder “%1” does not exist.\nChoose a folder that exists.")
                        .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    const bool m_bFolderMustExist;
};

// Room the title bar takes beside its caption: the window's icon and buttons.
constexpr int kTitleBarButtonsPx = 140;

// A message box sizes itself to its text; a window manager cuts a longer caption
// short in the middle. The box is made wide enough for the caption in a bold title
// font, the common style of title bars.
void FitCaption(QMessageBox& box, const QString& caption) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarButtonsPx;
    if (auto* layout = qobject_cast<QGridLayout*>(box.layout())) {
        layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                        layout->rowCount(), 0, 1, layout->columnCount());
    }
}

}  // namespace

void QtUserPrompts::ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                                MessageIcon icon, const QString& detail) {
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::Ok, owner);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
    }
    FitCaption(box, caption);
    box.exec();
}

bool QtUserPrompts::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    FitCaption(box, caption);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUserPrompts::AskSavePath(QWidget* owner,
                                                  const SaveFileSettings& settings) {
    SaveFileDialog dialog(owner, settings);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

}  // namespace ui
