// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Application.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace ui {
namespace {

// Lives as the window's child until the window first has an event of the
// type, then queues the action behind the handling of that event and goes.
class FirstEventWatcher : public QObject {
public:
    FirstEventWatcher(QWidget& window, QEvent::Type type, std::function<void()> action)
        : QObject(&window), m_type(type), m_action(std::move(action)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_action));
            deleteLater();
        }
        return false;
    }

private:
    const QEvent::Type m_type;
    std::function<void()> m_action;
};

}  // namespace

void SetUpApplication(const char* pszApplicationName, const char* pszDesktopFileName) {
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationName(QString::fromUtf8(pszApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(pszDesktopFileName));
    // The program ends when its dialog does: not when some other window
    // (the device panel, a message box) happens to close last, as can
    // happen when a compositor takes the panel away.
    QApplication::setQuitOnLastWindowClosed(false);
}

void RunAfterShow(QWidget& window, std::function<void()> action) {
    new FirstEventWatcher(window, QEvent::Show, std::move(action));
}

void RunAfterFirstPaint(QWidget& window, std::function<void()> action) {
    new FirstEventWatcher(window, QEvent::Paint, std::move(action));
}

namespace {

bool IsSet(const char* pszName) {
    const char* value = std::getenv(pszName);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<QString> MissingDisplayMessage(const char* pszApplicationName,
                                             const QStringList& arguments) {
#ifdef _WIN32
    // Windows sets neither variable: its desktop is always there.
    return std::nullopt;
#endif
    const bool bPlatformChosen = IsSet("QT_QPA_PLATFORM") ||
                                 arguments.contains(QLatin1String("-platform")) ||
                                 arguments.contains(QLatin1String("--platform"));
    if (bPlatformChosen || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    return QStringLiteral(
               "%1 needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is "
               "set.\n")
        .arg(QString::fromUtf8(pszApplicationName));
}

}  // namespace ui
