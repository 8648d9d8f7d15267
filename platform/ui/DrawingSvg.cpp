// SPDX-License-Identifier: GPL-3.0-or-later
// The drawings of a build with QtSvg: drawn from their vectors.

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtDebug>

#include "platform/ui/Drawing.h"

namespace ui {

Drawing::Drawing(const QString& resourcePath)
    : m_resourcePath(resourcePath), m_pRenderer(std::make_unique<QSvgRenderer>(resourcePath)) {
    if (!m_pRenderer->isValid()) {
        qWarning("cannot load %s", qPrintable(resourcePath));
    }
}

Drawing::~Drawing() = default;

bool Drawing::IsValid() const {
    return m_pRenderer->isValid();
}

QSize Drawing::DefaultSize() const {
    return m_pRenderer->defaultSize();
}

void Drawing::Render(QPainter& painter, const QRectF& rect) const {
    m_pRenderer->render(&painter, rect);
}

// The size in whole pixels on the root element; none when it gives none
// (then only a full parse can tell, from its view box or its units).
QSize Drawing::ReadStatedSize(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() != QLatin1String("svg")) {
            return {};
        }
        bool bWidth = false;
        bool bHeight = false;
        const int width = reader.attributes().value(QLatin1String("width")).toInt(&bWidth);
        const int height = reader.attributes().value(QLatin1String("height")).toInt(&bHeight);
        return bWidth && bHeight ? QSize(width, height) : QSize();
    }
    return {};
}

}  // namespace ui
