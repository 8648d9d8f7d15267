// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way another thread reaches a dialog: a function posted to the
// thread that owns the dialog's widgets.

#include <functional>

class QObject;

namespace ui {

// Runs task later on context's thread; safe from any thread. A task whose
// context has been destroyed by then is dropped, never run.
void PostToUiThread(QObject* context, std::function<void()> task);

}  // namespace ui
