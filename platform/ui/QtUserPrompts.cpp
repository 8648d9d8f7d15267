#include "platform/ui/QtUserPrompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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

}  // namespace

void QtUserPrompts::ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                                MessageIcon icon, const QString& detail) {
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::Ok, owner);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
    }
    box.exec();
}

bool QtUserPrompts::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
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
