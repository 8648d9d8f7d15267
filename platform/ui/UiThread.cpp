// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/UiThread.h"

#include <QMetaObject>
#include <QObject>

namespace ui {

// Queues a task on the event loop of a QObject's thread, even when called from that thread.
void PostToUiThread(QObject* context, std::function<void()> task) {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

}  // namespace ui
