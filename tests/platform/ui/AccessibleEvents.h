#pragma once

// Records the accessibility events a test's widgets send, as a screen
// reader's bridge gets them, while an instance lives.

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include <QtTest>

// Qt hands accessibility events on only while a screen reader listens: on the
// desktop's AT-SPI bus with accessibility on (.ci/run's accessibility stage
// runs the tests so). Qt's offscreen platform has no bridge at all.
inline bool ScreenReaderListens() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return false;
    }
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000);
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
    // The names of the objects that raised an alert, in order.
    std::vector<QString> AlertNames() const {
        std::vector<QString> names;
        for (const AccessibleEventSeen& event : Of(QAccessible::Alert)) {
            names.push_back(event.name);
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
