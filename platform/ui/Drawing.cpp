// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Drawing.h"

#include <QRegularExpression>

#include <iterator>

namespace ui {

qreal RenderingScale(QSize own, QSize shown) {
    for (const qreal rendered : kRenderingScales) {
        // Rounded as the build rounds the rendering's size and the picture
        // rounds the pixels it covers.
        const QSize size = (QSizeF(own) * rendered).toSize();
        if (size.width() >= shown.width() && size.height() >= shown.height()) {
            return rendered;
        }
    }
    return kRenderingScales[std::size(kRenderingScales) - 1];
}

QString RenderingPath(const QString& resourcePath, qreal scale) {
    static const QRegularExpression svgSuffix(QStringLiteral("\\.svg$"));
    QString path = resourcePath;
    return path.replace(svgSuffix, QStringLiteral("@%1x.png").arg(scale));
}

}  // namespace ui
