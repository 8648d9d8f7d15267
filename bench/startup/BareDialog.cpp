// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show a dialog with a line of text and a button (without any text
// Qt would not even start its font handling, which no real dialog escapes).
// With --second-window it shows a second window with a line of text beside
// the dialog once the dialog is up, as a program started with --simulate
// shows its device panel.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Press the button to end.")));
    auto* button = new QPushButton(QStringLiteral("OK"));
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(button);
    QWidget second;
    if (QApplication::arguments().contains(QStringLiteral("--second-window"))) {
        second.setWindowTitle(QStringLiteral("Second window"));
        auto* secondLayout = new QVBoxLayout(&second);
        secondLayout->addWidget(new QLabel(QStringLiteral("A second window.")));
        QTimer::singleShot(0, &second, [&] {
            second.move(dialog.frameGeometry().topRight());
            second.show();
        });
    }
    return dialog.exec();
}
