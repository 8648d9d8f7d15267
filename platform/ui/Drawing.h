// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture's drawing as this build holds it, named by the resource path of
// its SVG (such as ":/VyrnCalibration/bitmap129.svg"): with QtSvg the SVG
// line drawing itself, drawn from its vectors at any size; without QtSvg the
// PNGs the build rendered from it at the scales below, of which the one that
// fits the device is drawn (cmake/VyrnPictures.cmake makes them).

#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QSvgRenderer;

namespace ui {

class Drawing {
public:
    // Parses the drawing (with QtSvg); says so when it cannot be loaded.
    explicit Drawing(const QString& resourcePath);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    bool IsValid() const;
    // The drawing's own size in pixels.
    QSize DefaultSize() const;
    // Paints the drawing to fill rect, in the painter's units; on the
    // painter's device rect covers rect's size times its pixel ratio.
    void Render(QPainter& painter, const QRectF& rect) const;

    // The size the drawing states for itself, read from the start of its file
    // without parsing it; empty when that does not tell (DefaultSize does).
    static QSize ReadStatedSize(const QString& resourcePath);

private:
    const QString m_resourcePath;
#if VYRN_USE_QTSVG
    std::unique_ptr<QSvgRenderer> m_pRenderer;
#endif
};

// The scales at which a build without QtSvg renders every drawing.
inline constexpr qreal kRenderingScales[] = {1.0, 1.25, 1.5, 2.0};

// The scale of the rendering to draw where a drawing of size own covers shown
// pixels of the device: the smallest rendering at least that large, scaled
// down to fit, else the largest, scaled up.
qreal RenderingScale(QSize own, QSize shown);

// ":/p/bitmap129.svg" at 1.25: ":/p/bitmap129@1.25x.png".
QString RenderingPath(const QString& resourcePath, qreal scale);

}  // namespace ui
