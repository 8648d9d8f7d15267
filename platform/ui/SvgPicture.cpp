#include "platform/ui/SvgPicture.h"

#include <QPainter>
#include <QPixmap>
#include <QtDebug>

namespace ui {

SvgPicture::SvgPicture(const QString& resourcePath, QWidget* parent)
    : QWidget(parent), m_renderer(resourcePath) {
    if (!m_renderer.isValid()) {
        qWarning("SvgPicture: cannot load %s", qPrintable(resourcePath));
    }
}

void SvgPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    m_renderer.render(&painter, rect());
}

QIcon RenderSvgIcon(std::span<const SvgIconImage> images) {
    QIcon icon;
    for (const SvgIconImage& image : images) {
        QSvgRenderer renderer(QString::fromUtf8(image.pszResourcePath));
        if (!renderer.isValid()) {
            qWarning("RenderSvgIcon: cannot load %s", image.pszResourcePath);
        }
        QPixmap pixmap(image.nPixels, image.nPixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, image.nPixels, image.nPixels));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace ui
