// SPDX-License-Identifier: GPL-3.0-or-later
// Renders an SVG icon to a PNG of the given size, for the icon theme's folders
// of fixed sizes: vyrn_render_icon SVG PIXELS PNG.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vyrn_render_icon SVG PIXELS PNG\n");
        return 2;
    }
    const int pixels = std::atoi(argv[2]);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || pixels <= 0) {
        std::fprintf(stderr, "vyrn_render_icon: cannot render %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "vyrn_render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
