// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Dialog units: the dialogs are laid out in units of the dialog font, so that the
// layout keeps its proportions whatever the font. A horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its character
// height.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ui {

// The font's average character width and character height in pixels.
struct DialogBaseUnits {
    int nX = 0;
    int nY = 0;
    friend bool operator==(const DialogBaseUnits&, const DialogBaseUnits&) = default;
};

// nValue * nNumerator / nDenominator in 64-bit, rounded to the nearest integer with
// halves away from zero. nDenominator must not be 0.
int ScaleRounded(int nValue, int nNumerator, int nDenominator);

// The dialog font: the family asked for, then metric-compatible fallbacks, at the
// pixel size that the point size has at 96 dots per inch. A pixel size (rather than a
// point size) keeps the layout in the same pixels on every desktop; Qt scales logical
// pixels to the screen itself.
QFont MakeDialogFont(const char* pszFamily, int nPointSize);

// The average width is that of the 52 letters A to Z and a to z, over 52, rounded.
// The height is ascent plus descent, each rounded up to whole pixels, so that a line
// holds every glyph without cutting it.
DialogBaseUnits MeasureBaseUnits(const QFont& font);

QPoint DluToPixels(QPoint dlu, DialogBaseUnits units);
QSize DluToPixels(QSize dlu, DialogBaseUnits units);
QRect DluToPixels(QRect dlu, DialogBaseUnits units);

}  // namespace ui
