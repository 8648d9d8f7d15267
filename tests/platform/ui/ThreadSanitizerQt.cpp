// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's libraries are not built for ThreadSanitizer: their atomics are invisible to it,
// so memory that Qt's own worker threads (the file dialog's file information
// gatherer) hand to each other through them shows up as races in malloc and free
// called from Qt. Those reports are suppressed; races in code built with the sanitizer
// are still reported.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n";
}
#endif
