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
