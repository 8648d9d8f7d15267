// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The programs keep their texts as UTF-8 in std::string; the widgets take QString.

#include <QString>

#include <string>
#include <string_view>

namespace ui {

inline QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

}  // namespace ui
