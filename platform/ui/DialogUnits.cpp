// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/DialogUnits.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ui {

// Turns layouts given in dialog units into pixels. A font from MakeDialogFont is measured by
// MeasureBaseUnits, and the DluToPixels overloads scale by that measurement, horizontally over 4
// and vertically over 8. All of the integer scaling goes through ScaleRounded, so positions, sizes
// and the font follow one rounding rule.
int ScaleRounded(int nValue, int nNumerator, int nDenominator) {
    const std::int64_t product = std::int64_t{nValue} * nNumerator;
    const std::int64_t magnitude = std::llabs(product);
    const std::int64_t divisor = std::llabs(nDenominator);
    // Half the divisor is added before the truncating division: 35 / 4 gives (35 + 2) / 4 = 9, and
    // -35 / 4 gives -9.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    const bool bNegative = (product < 0) != (nDenominator < 0);
    return static_cast<int>(bNegative ? -rounded : rounded);
}

QFont MakeDialogFont(const char* pszFamily, int nPointSize) {
    QFont font;
    font.setFamilies({QString::fromUtf8(pszFamily), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Arial"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(ScaleRounded(nPointSize, 96, 72));
    return font;
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int nLettersWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const QFontMetricsF exact(font);
    const int nHeight = static_cast<int>(std::ceil(exact.ascent()) + std::ceil(exact.descent()));
    return {ScaleRounded(nLettersWidth, 1, 52), nHeight};
}

QPoint DluToPixels(QPoint dlu, DialogBaseUnits units) {
    return {ScaleRounded(dlu.x(), units.nX, 4), ScaleRounded(dlu.y(), units.nY, 8)};
}

QSize DluToPixels(QSize dlu, DialogBaseUnits units) {
    return {ScaleRounded(dlu.width(), units.nX, 4), ScaleRounded(dlu.height(), units.nY, 8)};
}

// Corner and size are rounded separately: with nX 6, x 1 and width 1 each become 2 pixels.
QRect DluToPixels(QRect dlu, DialogBaseUnits units) {
    return {DluToPixels(dlu.topLeft(), units), DluToPixels(dlu.size(), units)};
}

}  // namespace ui
