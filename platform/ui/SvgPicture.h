// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures and icons drawn from SVG line drawings. A picture is rendered from its
// vectors at the size and device-pixel ratio it has on screen, so it stays crisp at
// any scale (in a build without QtSvg: from the rendering made at build time for
// that scale); the rendering is kept and painted again until one of them (or the
// background colour) changes. The drawing is parsed when the picture is first
// painted: a dialog builds all its pictures at start but shows one at a time.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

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
    void paintEvent(QPaintEvent* event) override;

private:
    Drawing& TheDrawing() const;

    const QString m_resourcePath;
    QSize m_pictureSize;
    mutable std::unique_ptr<Drawing> m_pDrawing;
    // The drawing at the widget's size and the device's pixel ratio, on its background.
    QPixmap m_rendered;
    QColor m_renderedOn;
};

// One image of an icon: the SVG drawn for that size, and the size in pixels.
struct SvgIconImage {
    const char* pszResourcePath;
    int nPixels;
};

// An icon with one image per entry, each rendered from its SVG at its size when the
// icon is first shown at that size; an SVG named by several entries is parsed once.
QIcon RenderSvgIcon(std::span<const SvgIconImage> images);

}  // namespace ui
