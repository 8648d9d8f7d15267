// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures and icons drawn from SVG line drawings. A picture is rendered from its
// vectors at the size and device-pixel ratio it has on screen, so it stays crisp at
// any scale (in a build without QtSvg: from the rendering made at build time for
// that scale); the rendering is kept and painted again until one of them (or the
// background colour) changes. The drawing is parsed and rendered on a thread of
// its own when the picture is shown, while its window is still on its way to the
// screen, and painted from there; a dialog builds all its pictures at start but
// shows one at a time.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <future>
#include <memory>
#include <span>

#include "platform/ui/Drawing.h"

namespace ui {

class SvgPicture : public QWidget {
public:
    // resourcePath: a Qt resource path such as ":/VyrnCalibration/bitmap129.svg".
    SvgPicture(const QString& resourcePath, QWidget* parent);
    ~SvgPicture() override;

    // Whether the drawing can be shown; parses it when that has not happened yet.
    bool IsValid() const { return TheDrawing().IsValid(); }
    // The drawing's own size in pixels: its width and height.
    QSize PictureSize() const { return m_pictureSize; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a rendering was made for.
    struct Target {
        QSize size;  // the widget's
        qreal ratio = 1.0;
        QColor background;
        bool operator==(const Target&) const = default;
    };

    Drawing& TheDrawing() const;
    // The drawing rendered for target: the pixels a paint puts down.
    static QImage Render(const Drawing& drawing, const Target& target);

    const QString m_resourcePath;
    QSize m_pictureSize;
    mutable std::unique_ptr<Drawing> m_pDrawing;
    // The drawing at the widget's size and the device's pixel ratio, on its background.
    QImage m_rendered;
    Target m_renderedFor;
    // The rendering begun when the picture was last shown, until a paint takes it.
    std::shared_future<QImage> m_ahead;
    Target m_aheadFor;
};

// One image of an icon: the SVG drawn for that size, and the size in pixels.
struct SvgIconImage {
    const char* pszResourcePath;
    int nPixels;
};

// An icon with one image per entry, each rendered from its SVG at its size on a
// thread of its own from the moment the icon is made, so that a window shows it
// without waiting; an SVG named by several entries is parsed once.
QIcon RenderSvgIcon(std::span<const SvgIconImage> images);

}  // namespace ui
