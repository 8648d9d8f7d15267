// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/SvgPicture.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// The pixel ratio of what the painter paints on in the end: the window's backing
// store, or an image that a grab renders the widget into.
qreal TargetPixelRatio(QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    return device != nullptr ? device->devicePixelRatio() : painter.device()->devicePixelRatio();
}

// An icon whose images are rendered when Qt first asks for them, each once:
// where no window shows an icon (the offscreen platform), none is rendered.
// Like an icon of pixmaps, it answers a size with the smallest image at least
// that large (else the largest), scaled down to fit, and leaves the other
// modes to the style.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(std::span<const SvgIconImage> images) {
        for (const SvgIconImage& image : images) {
            m_images.push_back({QString::fromUtf8(image.pszResourcePath), image.nPixels, {}});
        }
        std::sort(m_images.begin(), m_images.end(),
                  [](const Image& a, const Image& b) { return a.nPixels < b.nPixels; });
    }

    QIconEngine* clone() const override { return new SvgIconEngine(*this); }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        QList<QSize> sizes;
        for (const Image& image : m_images) {
            sizes.append(QSize(image.nPixels, image.nPixels));
        }
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        Image* image = BestFor(size);
        if (image == nullptr) {
            return {};
        }
        QPixmap pixmap = Rendered(*image);
        if (pixmap.width() > size.width() || pixmap.height() > size.height()) {
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull()) {
                pixmap = generated;
            }
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        const QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        painter->drawPixmap(rect, drawn);
    }

private:
    struct Image {
        QString path;
        int nPixels;
        QPixmap rendered;
    };

    Image* BestFor(const QSize& size) {
        const int wanted = std::max(size.width(), size.height());
        for (Image& image : m_images) {
            if (image.nPixels >= wanted) {
                return &image;
            }
        }
        return m_images.empty() ? nullptr : &m_images.back();
    }

    // Renders every size drawn from the image's drawing, which is parsed once for them all.
    QPixmap Rendered(Image& image) {
        if (image.rendered.isNull()) {
            const Drawing drawing(image.path);
            for (Image& same : m_images) {
                if (same.path == image.path && same.rendered.isNull()) {
                    same.rendered = QPixmap(same.nPixels, same.nPixels);
                    same.rendered.fill(Qt::transparent);
                    QPainter painter(&same.rendered);
                    drawing.Render(painter, QRectF(0, 0, same.nPixels, same.nPixels));
                }
            }
        }
        return image.rendered;
    }

    std::vector<Image> m_images;
};

}  // namespace

SvgPicture::SvgPicture(const QString& resourcePath, QWidget* parent)
    : QWidget(parent),
      m_resourcePath(resourcePath),
      m_pictureSize(Drawing::ReadStatedSize(resourcePath)) {
    if (m_pictureSize.isEmpty()) {
        m_pictureSize = TheDrawing().DefaultSize();
    }
}

SvgPicture::~SvgPicture() = default;

Drawing& SvgPicture::TheDrawing() const {
    if (!m_pDrawing) {
        m_pDrawing = std::make_unique<Drawing>(m_resourcePath);
    }
    return *m_pDrawing;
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
        TheDrawing().Render(onPixmap, QRectF(QPointF(0, 0), QSizeF(size())));
    }
    painter.drawPixmap(0, 0, m_rendered);
}

QIcon RenderSvgIcon(std::span<const SvgIconImage> images) {
    return QIcon(new SvgIconEngine(images));
}

}  // namespace ui
