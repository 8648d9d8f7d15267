// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Accessibility.h"

#include "platform/ui/SvgPicture.h"

namespace ui {
namespace {

// What Announce shows; nothing to see.
class Announcement : public QWidget {
public:
    explicit Announcement(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("announcement"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 1, 1);
        hide();
    }
};

QAccessibleInterface* MakeAccessiblePicture(const QString& /*className*/, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (auto* announcement = dynamic_cast<Announcement*>(static_cast<QWidget*>(object))) {
        return new QAccessibleWidget(announcement, QAccessible::Notification);
    }
    // SvgPicture has no meta-object of its own: Qt names its class QWidget.
    auto* picture = dynamic_cast<SvgPicture*>(static_cast<QWidget*>(object));
    return picture == nullptr ? nullptr : new AccessiblePicture(picture);
}

}  // namespace

AccessiblePicture::AccessiblePicture(QWidget* picture)
    : QAccessibleWidget(picture, QAccessible::Graphic) {}

void InstallAccessiblePictures() {
    static const bool bInstalled = [] {
        QAccessible::installFactory(MakeAccessiblePicture);
        return true;
    }();
    (void)bInstalled;
}

void Announce(QWidget& window, const QString& text) {
    InstallAccessiblePictures();
    auto* announcement =
        window.findChild<Announcement*>(QStringLiteral("announcement"), Qt::FindDirectChildrenOnly);
    if (announcement == nullptr) {
        announcement = new Announcement(&window);
    }
    // Readers speak a notification as it comes to show: hidden first, so
    // that each text shows anew.
    announcement->hide();
    announcement->setAccessibleName(text);
    announcement->show();
}

}  // namespace ui
