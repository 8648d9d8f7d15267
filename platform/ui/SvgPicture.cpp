#include "platform/ui/SvgPicture.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QXmlStreamReader>
#include <QtDebug>

#include <map>

namespace ui {
namespace {

// The size a drawing gives itself in whole pixels on its root element, read
// without parsing the drawing; empty when it gives none (then only a full
// parse can tell, from its view box or its units).
QSize ReadStatedSize(const QString& resourcePath) {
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

// The pixel ratio of what the painter paints on in the end: the window's backing
// store, or an image that a grab renders the widget into.
qreal TargetPixelRatio(QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    return device != nullptr ? device->devicePixelRatio() : painter.device()->devicePixelRatio();
}

}  // namespace

SvgPicture::SvgPicture(const QString& resourcePath, QWidget* parent)
    : QWidget(parent), m_resourcePath(resourcePath), m_pictureSize(ReadStatedSize(resourcePath)) {
    if (m_pictureSize.isEmpty()) {
        m_pictureSize = Renderer().defaultSize();
    }
}

SvgPicture::~SvgPicture() = default;

QSvgRenderer& SvgPicture::Renderer() const {
    if (!m_pRenderer) {
        m_pRenderer = std::make_unique<QSvgRenderer>(m_resourcePath);
        if (!m_pRenderer->isValid()) {
            qWarning("SvgPicture: cannot load %s", qPrintable(m_resourcePath));
        }
    }
    return *m_pRenderer;
}

void SvgPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const qreal ratio = TargetPixelRatio(painter);
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Drawn onto the dialog's own background, as when it was drawn straight
    // onto the window: the same pixels, where a transparent rendering laid
    // over it would round the antialiased edges a little differently.
    const QColor background = palette().color(backgroundRole());
    if (m_rendered.size() != pixels || m_rendered.devicePixelRatio() != ratio ||
        m_renderedOn != background) {
        m_rendered = QPixmap(pixels);
        m_rendered.setDevicePixelRatio(ratio);
        m_renderedOn = background;
        m_rendered.fill(background);
        QPainter onPixmap(&m_rendered);
        Renderer().render(&onPixmap, QRectF(QPointF(0, 0), QSizeF(size())));
    }
    painter.drawPixmap(0, 0, m_rendered);
}

QIcon RenderSvgIcon(std::span<const SvgIconImage> images) {
    std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    QIcon icon;
    for (const SvgIconImage& image : images) {
        const QString path = QString::fromUtf8(image.pszResourcePath);
        std::unique_ptr<QSvgRenderer>& renderer = renderers[path];
        if (!renderer) {
            renderer = std::make_unique<QSvgRenderer>(path);
            if (!renderer->isValid()) {
                qWarning("RenderSvgIcon: cannot load %s", image.pszResourcePath);
            }
        }
        QPixmap pixmap(image.nPixels, image.nPixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer->render(&painter, QRectF(0, 0, image.nPixels, image.nPixels));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace ui
