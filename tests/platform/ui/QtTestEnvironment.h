// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One QApplication for a whole test program, on Qt's offscreen platform unless the
// environment names another one. Including this header is enough.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QtTest>

#include <chrono>
#include <memory>
#include <ostream>

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    char m_szName[16] = "vyrn_tests";
    char* m_argv[2] = {m_szName, nullptr};
    int m_argc = 1;
    std::unique_ptr<QApplication> m_application;
};

// Readable failures: GoogleTest finds this for QString and for std::optional<QString>.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline ::testing::Environment* const g_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Processes events until predicate holds or the deadline passes; true when it holds.
template <typename Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return QTest::qWaitFor(predicate, static_cast<int>(timeout.count()));
}

// Runs action on the modal widget of type T as soon as one is shown: the way to answer
// a message box or file dialog that a call under test opens and waits on. When none
// appears in time the test fails and the modal widget that is open, if any, is rejected
// so that the call returns.
template <typename T, typename Action>
void WhenModalShown(Action action, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(timeout);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, deadline] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
            widget != nullptr && widget->isVisible()) {
            poll->deleteLater();
            poll->stop();
            action(widget);
        } else if (deadline.hasExpired()) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        }
    });
    poll->start(5);
}
