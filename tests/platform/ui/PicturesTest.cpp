// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include "platform/ui/SvgPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

TEST(Pictures, PictureIsDrawnFromItsVectorsAtTheDevicePixelRatio) {
    // Catches a picture rendered once to a bitmap at its own size and scaled up: at
    // twice the scale the edge at x = 10.5 lies between two device pixels, which a
    // scaled bitmap blurs over both.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    auto* picture = static_cast<ui::SvgPicture*>(dialog.Control(uitest::kEdgePicture));
    ASSERT_TRUE(picture->IsValid());
    ASSERT_EQ(picture->size(), QSize(60, 40));

    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::white);
    picture->render(&image);
    EXPECT_EQ(image.pixelColor(20, 40), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(21, 40), QColor(Qt::white));
}

TEST(Pictures, KeptRenderingIsRedrawnWhenTheSizeOrThePixelRatioChanges) {
    // Catches a picture that paints its first rendering for ever: after a change of
    // the device-pixel ratio or of the picture's size the kept pixels would be scaled
    // and blur the edge at x = 10.5 (in drawing units), or show the old size.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    auto* picture = static_cast<ui::SvgPicture*>(dialog.Control(uitest::kEdgePicture));
    struct Case {
        qreal ratio;
        QSize size;      // of the picture, in its own pixels
        int lastBlackX;  // in device pixels, on the middle row
    };
    const Case cases[] = {
        // The second and the third have the same pixels at different ratios.
        {1.0, {60, 40}, 9},   {2.0, {60, 40}, 20}, {1.0, {120, 80}, 20},
        {2.0, {120, 80}, 41}, {1.0, {60, 40}, 9},  {1.5, {60, 40}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.size.width());
#if !VYRN_USE_QTSVG
        // Four times the drawing's size is beyond the largest rendering, which
        // is scaled up there: it has no vectors to be crisp from.
        if (c.ratio * c.size.width() / 60 > std::end(ui::kRenderingScales)[-1]) {
            continue;
        }
#endif
        picture->resize(c.size);
        const QSize pixels = (QSizeF(c.size) * c.ratio).toSize();
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::white);
        picture->render(&image);
        const int y = pixels.height() / 2;
        EXPECT_EQ(image.pixelColor(c.lastBlackX, y), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(c.lastBlackX + 2, y), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(pixels.width() - 1, y), QColor(Qt::white));
    }
}

TEST(Pictures, RenderingDrawnIsTheSmallestAtLeastAsLargeAsShown) {
    // Catches a build without QtSvg that draws a smaller rendering blown up
    // where a larger one exists, or a larger one where the rendering for the
    // scale exists but the size shown, rounded to whole pixels, is a hair
    // larger than the drawing's size times the scale (213 = 170 x 1.25 + 0.5).
    const struct {
        QSize own, shown;
        qreal drawn;
    } cases[] = {
        {{340, 170}, {170, 85}, 1.0},   {{340, 170}, {340, 170}, 1.0},
        {{340, 170}, {374, 187}, 1.25}, {{340, 170}, {425, 213}, 1.25},
        {{340, 170}, {442, 221}, 1.5},  {{340, 170}, {510, 255}, 1.5},
        {{340, 170}, {595, 298}, 2.0},  {{340, 170}, {680, 340}, 2.0},
        {{340, 170}, {1020, 510}, 2.0}, {{175, 218}, {219, 273}, 1.25},
        {{48, 48}, {32, 32}, 1.0},      {{16, 16}, {20, 20}, 1.25},
        {{16, 16}, {21, 21}, 1.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::RenderingScale(c.own, c.shown), c.drawn)
            << c.own.width() << " shown " << c.shown.width();
    }
    EXPECT_EQ(ui::RenderingPath(QStringLiteral(":/p/bitmap129.svg"), 1.25),
              QStringLiteral(":/p/bitmap129@1.25x.png"));
    EXPECT_EQ(ui::RenderingPath(QStringLiteral(":/p/bitmap129.svg"), 2.0),
              QStringLiteral(":/p/bitmap129@2x.png"));
}

#if !VYRN_USE_QTSVG
TEST(Pictures, EachScaleDrawsItsOwnRenderingPixelForPixel) {
    // Catches a picture that scales some other rendering to the screen's scale
    // where the build made one for it (blurring every edge), a rendering the
    // build did not make, or one placed half a pixel off.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    auto* picture = static_cast<ui::SvgPicture*>(dialog.Control(uitest::kEdgePicture));
    ASSERT_EQ(picture->size(), QSize(60, 40));
    for (const qreal scale : ui::kRenderingScales) {
        SCOPED_TRACE(scale);
        QImage rendering(ui::RenderingPath(QStringLiteral(":/uitest/edge.svg"), scale));
        ASSERT_FALSE(rendering.isNull());
        // Qt reads a name that ends in @2x as a picture for twice the scale.
        rendering.setDevicePixelRatio(1.0);
        ASSERT_EQ(rendering.size(), (QSizeF(60, 40) * scale).toSize());
        QImage expected(rendering.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, rendering);

        QImage shown(rendering.size(), QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(scale);
        shown.fill(Qt::white);
        picture->render(&shown);
        shown.setDevicePixelRatio(1.0);
        EXPECT_EQ(shown, expected);
    }
}
#endif

TEST(Pictures, IconHoldsEachImageDrawnForItsSize) {
    // Catches an icon that scales one drawing to every size instead of using the one
    // drawn for the small size, or that lacks a size.
    const ui::SvgIconImage images[] = {
        {":/uitest/icon.svg", 48}, {":/uitest/icon.svg", 32}, {":/uitest/icon_16.svg", 16}};
    const QIcon icon = ui::RenderSvgIcon(images);
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
    EXPECT_EQ(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon.pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::blue));
}

TEST(Pictures, IconAnswersEverySizeAsAnIconOfPixmapsWould) {
    // Catches an icon rendered on demand that answers a size between its images
    // with the smaller one or blown up, a size above them scaled up, or another
    // mode with nothing (a disabled window would then show no icon).
    const ui::SvgIconImage images[] = {{":/uitest/icon.svg", 48}, {":/uitest/icon_16.svg", 16}};
    const QIcon icon = ui::RenderSvgIcon(images);
    struct Case {
        int asked;
        QIcon::Mode mode;
        int given;
        QColor centre;
    };
    const Case cases[] = {
        {16, QIcon::Normal, 16, Qt::red},  {24, QIcon::Normal, 24, Qt::blue},
        {48, QIcon::Normal, 48, Qt::blue}, {64, QIcon::Normal, 48, Qt::blue},
        {12, QIcon::Normal, 12, Qt::red},  {48, QIcon::Disabled, 48, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked << " mode " << c.mode);
        const QPixmap pixmap = icon.pixmap(c.asked, c.mode);
        ASSERT_EQ(pixmap.size(), QSize(c.given, c.given));
        EXPECT_EQ(icon.actualSize(QSize(c.asked, c.asked), c.mode), QSize(c.given, c.given));
        if (c.centre.isValid()) {
            EXPECT_EQ(pixmap.toImage().pixelColor(c.given / 2, c.given / 2), c.centre);
        }
    }
}

TEST(Pictures, GrabOfTheDialogForALook) {
    // Catches a dialog that paints at another size than its layout. The PNG it leaves
    // beside the test program is there to be looked at: font, wrapping, layout.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.HideControl(uitest::kWidePicture);
    dialog.AddListBoxLine(uitest::kListBox, QStringLiteral("LT_Max = 0xFF00"));
    dialog.StartModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPixmap grab = dialog.grab();
    EXPECT_EQ(grab.deviceIndependentSize().toSize(), QSize(366, 497));
    EXPECT_TRUE(grab.save(QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("ui_test_dialog.png"))));
}

}  // namespace
