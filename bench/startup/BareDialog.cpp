// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show a dialog with a line of text and a button (without any text
// Qt would not even start its font handling, which no real dialog escapes).

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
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
    return dialog.exec();
}
