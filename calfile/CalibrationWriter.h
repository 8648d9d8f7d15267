// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing calibration text files: the header comment both programs put first
// and the line formatting. The files are saved by fileio's SaveFile.

#include <string>
#include <string_view>

// "/*", two blanks and the title, "*/", then two empty lines.
std::string CalibrationFileHeader(std::string_view title);

// Appends one printf-formatted line (or part of one) to text.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
