// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/SvgPicture.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <utility>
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

// Runs work on Qt's shared thread pool, which the application waits for as it
// ends. A thread of std::async's own is joined by whoever drops the last
// future, for an icon that nobody showed the program's exit, and on Windows a
// join there waits for ever on a thread the exit has already ended.
template <class Work>
auto InThreadPool(Work work) -> std::shared_future<decltype(work())> {
    auto promise = std::make_shared<std::promise<decltype(work())>>();
    auto future = promise->get_future().share();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        try {
            promise->set_value(work());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

// An icon whose images are rendered on a thread of their own as soon as it is
// made, so that they are ready when a window first shows the icon instead of
// holding the window back. Like an icon of pixmaps, it answers a size with the
// smallest image at least that large (else the largest), scaled down to fit, and
// leaves the other modes to the style.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(std::span<const SvgIconImage> images) {
        for (const SvgIconImage& image : images) {
            m_images.push_back({QString::fromUtf8(image.pszResourcePath), image.nPixels, {}});
        }
        std::sort(m_images.begin(), m_images.end(),
                  [](const Image& a, const Image& b) { return a.nPixels < b.nPixels; });
        std::vector<std::pair<QString, int>> drawn;
        for (const Image& image : m_images) {
            drawn.emplace_back(image.path, image.nPixels);
        }
        m_rendering = InThreadPool([drawn = std::move(drawn)] { return RenderAll(drawn); });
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

    QPixmap Rendered(Image& image) {
        if (image.rendered.isNull()) {
            const std::vector<QImage>& rendered = m_rendering.get();
            for (size_t i = 0; i < m_images.size(); ++i) {
                if (m_images[i].rendered.isNull()) {
                    m_images[i].rendered = QPixmap::fromImage(rendered[i]);
                }
            }
        }
        return image.rendered;
    }

    // Each drawing at each size (in pixels), in the order given; each drawing is
    // parsed once for all its sizes.
    static std::vector<QImage> RenderAll(const std::vector<std::pair<QString, int>>& drawn) {
        std::vector<QImage> rendered(drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (!rendered[i].isNull()) {
                continue;
            }
            const Drawing drawing(drawn[i].first);
            for (size_t same = i; same < drawn.size(); ++same) {
                if (drawn[same].first == drawn[i].first) {
                    const int pixels = drawn[same].second;
                    rendered[same] = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                    rendered[same].fill(Qt::transparent);
                    QPainter painter(&rendered[same]);
                    drawing.Render(painter, QRectF(0, 0, pixels, pixels));
                }
            }
        }
        return rendered;
    }

    std::vector<Image> m_images;
    // The images' renderings, shared with the icon's copies.
    std::shared_future<std::vector<QImage>> m_rendering;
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

QImage SvgPicture::Render(const Drawing& drawing, const Target& target) {
    // An opaque background keeps the format a window's pixmap has.
    QImage image((QSizeF(target.size) * target.ratio).toSize(),
                 target.background.alpha() == 255 ? QImage::Format_RGB32
                                                  : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(target.ratio);
    // Drawn onto the dialog's own background, as when it was drawn straight
    // onto the window: the same pixels, where a transparent rendering laid
    // over it would round the antialiased edges a little differently.
    image.fill(target.background);
    QPainter painter(&image);
    drawing.Render(painter, QRectF(QPointF(0, 0), QSizeF(target.size)));
    return image;
}

void SvgPicture::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's pixel ratio and the palette are settled by now; the first
    // paint comes once the window is on screen.
    const Target target{size(), devicePixelRatioF(), palette().color(backgroundRole())};
    if ((!m_rendered.isNull() && m_renderedFor == target) ||
        (m_ahead.valid() && m_aheadFor == target)) {
        return;
    }
    m_aheadFor = target;
    m_ahead =
        InThreadPool([path = m_resourcePath, target] { return Render(Drawing(path), target); });
}

void SvgPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Target target{size(), TargetPixelRatio(painter), palette().color(backgroundRole())};
    if (m_ahead.valid()) {
        QImage ahead = m_ahead.get();
        m_ahead = {};
        if (m_aheadFor == target) {
            m_rendered = std::move(ahead);
            m_renderedFor = target;
        }
    }
    if (m_rendered.isNull() || m_renderedFor != target) {
        m_rendered = Render(TheDrawing(), target);
        m_renderedFor = target;
    }
    painter.drawImage(0, 0, m_rendered);
}

QIcon RenderSvgIcon(std::span<const SvgIconImage> images) {
    return QIcon(new SvgIconEngine(images));
}

}  // namespace ui
