// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Accessibility.h"

#include "platform/ui/SvgPicture.h"

namespace ui {
namespace {

QAccessibleInterface* MakeAccessiblePicture(const QString& /*className*/, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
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

}  // namespace ui
