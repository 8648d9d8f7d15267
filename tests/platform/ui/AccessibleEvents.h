// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records the accessibility events a test's widgets send, as a screen
// reader's bridge gets them, while an instance lives.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <set>
#include <span>
#include <vector>

#include "platform/ui/DialogBase.h"

#include <QtTest>

// Qt hands accessibility events on only while a screen reader listens: on the
// desktop's AT-SPI bus with accessibility on. Qt's offscreen platform has no
// bridge at all. .ci/run's accessibility stage runs the tests on such a bus
// with VYRN_SCREEN_READER_BUS set, where a bridge that stays silent fails.
inline bool ScreenReaderListens() {
    const QString platform = QGuiApplication::platformName();
    const bool bListens = platform != QLatin1String("offscreen") &&
                          platform != QLatin1String("minimal") &&
                          QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000);
    if (!bListens && qEnvironmentVariableIsSet("VYRN_SCREEN_READER_BUS")) {
        ADD_FAILURE() << "no screen reader bridge on the " << qPrintable(platform) << " platform";
    }
    return bListens;
}

struct AccessibleEventSeen {
    QAccessible::Event type;
    QPointer<QObject> object;
    QString className;  // of the object, which may be gone by the time a test looks
    QString name;       // the object's accessible name when the event came
};

class AccessibleEventRecorder {
public:
    AccessibleEventRecorder() {
        s_pRecorder = this;
        m_previous = QAccessible::installUpdateHandler(&Record);
    }
    ~AccessibleEventRecorder() {
        QAccessible::installUpdateHandler(m_previous);
        s_pRecorder = nullptr;
    }
    AccessibleEventRecorder(const AccessibleEventRecorder&) = delete;
    AccessibleEventRecorder& operator=(const AccessibleEventRecorder&) = delete;

    std::vector<AccessibleEventSeen> Of(QAccessible::Event type) const {
        std::vector<AccessibleEventSeen> seen;
        for (const AccessibleEventSeen& event : m_events) {
            if (event.type == type) {
                seen.push_back(event);
            }
        }
        return seen;
    }
    // The names of the objects that raised an alert, in order; those of
    // except (a status line that speaks for itself) left out.
    std::vector<QString> AlertNames(const QObject* except = nullptr) const {
        std::vector<QString> names;
        for (const AccessibleEventSeen& event : Of(QAccessible::Alert)) {
            if (except == nullptr || event.object != except) {
                names.push_back(event.name);
            }
        }
        return names;
    }
    void Clear() { m_events.clear(); }

private:
    static void Record(QAccessibleEvent* event) {
        QAccessibleInterface* iface = event->accessibleInterface();
        s_pRecorder->m_events.push_back(
            {event->type(), event->object(),
             event->object() != nullptr
                 ? QString::fromLatin1(event->object()->metaObject()->className())
                 : QString(),
             iface != nullptr ? iface->text(QAccessible::Name) : QString()});
    }

    static inline AccessibleEventRecorder* s_pRecorder = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
    std::vector<AccessibleEventSeen> m_events;
};

// The accessible name, description and role of a widget, as a screen reader
// gets them.
struct AccessibleTexts {
    QString name;
    QString description;
    QAccessible::Role role;
};

inline AccessibleTexts AccessibleTextsOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface == nullptr) {
        return {QString(), QString(), QAccessible::NoRole};
    }
    return {iface->text(QAccessible::Name), iface->text(QAccessible::Description), iface->role()};
}

// A program's steps as screen readers meet them: each label its own text on
// one line and which step it is, each picture a graphic with a name and words
// of its own for what the user does.
inline void ExpectStepsAndPicturesDescribed(const ui::DialogBase& dialog,
                                            std::span<const int> labels,
                                            std::span<const int> pictures) {
    for (int nId : labels) {
        SCOPED_TRACE(nId);
        const AccessibleTexts texts = AccessibleTextsOf(dialog.Control(nId));
        const auto* label = qobject_cast<const QLabel*>(dialog.Control(nId));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(texts.name, label->text().simplified());
        EXPECT_TRUE(texts.description.startsWith(QStringLiteral("Step ")))
            << texts.description.toStdString();
        EXPECT_EQ(texts.role, QAccessible::StaticText);
    }
    std::set<QString> descriptions;
    for (int nId : pictures) {
        SCOPED_TRACE(nId);
        const AccessibleTexts texts = AccessibleTextsOf(dialog.Control(nId));
        EXPECT_FALSE(texts.name.isEmpty());
        EXPECT_TRUE(descriptions.insert(texts.description).second)
            << texts.description.toStdString();
        EXPECT_GT(texts.description.size(), 20) << texts.description.toStdString();
        EXPECT_EQ(texts.role, QAccessible::Graphic);
    }
}
