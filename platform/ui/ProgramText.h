// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a dialog program says outside its windows: --help and --version, and
// why it could not start or finish. On Linux it goes to standard output
// (information) or standard error (errors). A Windows desktop program has no
// console of its own: the text goes where its output was sent (a file, a
// pipe), else to the console of the program that started it (a Command
// Prompt); started from Explorer or the Start menu, it has neither.

#include <string_view>

namespace ui {

enum class TextKind { Information, Error };

// Prints the text, UTF-8 that ends with its own line break, byte for byte on
// Linux; false when there is nowhere to print it (only on Windows).
bool PrintProgramText(std::string_view text, TextKind kind);

// Prints the text, or where there is nowhere to print it, shows it in a
// message box titled pszTitle, as Windows programs do. Needs no running Qt
// application.
void ShowProgramText(std::string_view text, TextKind kind, const char* pszTitle);

}  // namespace ui
