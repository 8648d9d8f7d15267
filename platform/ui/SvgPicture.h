#pragma once

// Pictures and icons drawn from SVG line drawings. A picture is painted from its
// vectors at the size it has on screen, so it stays crisp at any scale.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QSvgRenderer>
#include <QWidget>

#include <span>

namespace ui {

class SvgPicture : public QWidget {
public:
    // resourcePath: a Qt resource path such as ":/VyrnCalibration/bitmap129.svg".
    SvgPicture(const QString& resourcePath, QWidget* parent);

    bool IsValid() const { return m_renderer.isValid(); }
    // The drawing's own size in pixels: its width and height.
    QSize PictureSize() const { return m_renderer.defaultSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer m_renderer;
};

// One image of an icon: the SVG drawn for that size, and the size in pixels.
struct SvgIconImage {
    const char* pszResourcePath;
    int nPixels;
};

// An icon with one image per entry, each rendered from its SVG at its size.
QIcon RenderSvgIcon(std::span<const SvgIconImage> images);

}  // namespace ui
