// SPDX-License-Identifier: GPL-3.0-or-later
// The drawings of a build without QtSvg: the renderings made at build time.

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtDebug>

#include "platform/ui/Drawing.h"

namespace ui {

Drawing::Drawing(const QString& resourcePath) : m_resourcePath(resourcePath) {
    if (!IsValid()) {
        qWarning("cannot load %s", qPrintable(RenderingPath(resourcePath, 1.0)));
    }
}

Drawing::~Drawing() = default;

bool Drawing::IsValid() const {
    return !DefaultSize().isEmpty();
}

QSize Drawing::DefaultSize() const {
    return ReadStatedSize(m_resourcePath);
}

void Drawing::Render(QPainter& painter, const QRectF& rect) const {
    const QSize own = DefaultSize();
    if (own.isEmpty() || rect.isEmpty()) {
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatio();
    const QSize pixels = (rect.size() * ratio).toSize();
    QImage image(RenderingPath(m_resourcePath, RenderingScale(own, pixels)));
    if (image.isNull()) {
        return;
    }
    // At the scales rendered the pixels are put down one to one.
    if (image.size() != pixels) {
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), image);
}

// The 1x rendering has the drawing's own size; its header tells it.
QSize Drawing::ReadStatedSize(const QString& resourcePath) {
    return QImageReader(RenderingPath(resourcePath, 1.0)).size();
}

}  // namespace ui
