// SPDX-License-Identifier: GPL-3.0-or-later
#include "calfile/CalibrationWriter.h"

#include <cstdarg>
#include <cstdio>

// Builds the text of a calibration file in memory: a comment block holding the title, and
// printf-formatted pieces appended to a caller's string.
std::string CalibrationFileHeader(std::string_view title) {
    std::string header = "/*\n  ";
    header += title;
    header += "\n*/\n\n\n";
    return header;
}

void AppendFormat(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        const std::size_t start = text.size();
        // One byte beyond the measured length, because vsnprintf also writes a terminating null,
        // which pop_back then takes off again.
        text.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1, format,
                       arguments);
        text.pop_back();
    }
    va_end(arguments);
}
