// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing calibration text files: the header comment both programs put first
// and the line formatting. The files are saved by fileio's SaveFile.

#include <string>
#include <string_view>

// "/*", two blanks and the title, "*/", then two empty lines.
std::string CalibrationFileHeader(std::string_view title);

// mingw-w64's printf family is the C99 one of its own (__USE_MINGW_ANSI_STDIO),
// which its headers name gnu_printf; plain printf there means the C runtime's.
#ifdef __MINGW_PRINTF_FORMAT
#define VYRN_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define VYRN_PRINTF_FORMAT printf
#endif

// Appends one printf-formatted line (or part of one) to text.
void AppendFormat(std::string& text, const char* format, ...)
    __attribute__((format(VYRN_PRINTF_FORMAT, 2, 3)));
