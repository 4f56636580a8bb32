/*
 * Checks that the application's style draws tool tips in the theme's own colours and that
 * installing it again changes nothing. The helper switches Pal and the application palette to a
 * brightness, has the style paint a tip panel into an image, and the test compares single pixels
 * with Pal.
 */
#include "app/ui/theme/interface_style.h"

#include "app/ui/theme/build_theme.h"
#include "app/ui/theme/pal.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

namespace {

class InterfaceStyleTest : public UiFixture {};

// A tool tip's panel as the style draws it, in the given theme.
QImage tipPanel(Brightness brightness)
{
    // As the theme host does: the brightness first, then the palette.
    Pal::setBrightness(brightness);
    applyTheme(brightness);
    QImage image(60, 30, QImage::Format_RGB32);
    // Magenta stands out from the theme colours, so a spot the style leaves unpainted fails the
    // comparison.
    image.fill(Qt::magenta);
    QStyleOption option;
    option.rect = image.rect();
    option.palette = QToolTip::palette();
    QPainter painter(&image);
    QApplication::style()->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter);
    return image;
}

TEST_F(InterfaceStyleTest, ToolTipsTakeThePopupSurfaceAndThePalettesBorder)
{
    for (const Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        const QImage panel = tipPanel(brightness);
        EXPECT_NE(qobject_cast<InterfaceStyle *>(QApplication::style()), nullptr);
        // Samples the middle of the left edge, the middle of the top edge and then the centre of
        // the 60 by 30 panel.
        EXPECT_EQ(QColor(panel.pixel(0, 15)), Pal::border());
        EXPECT_EQ(QColor(panel.pixel(30, 0)), Pal::border());
        EXPECT_EQ(QColor(panel.pixel(30, 15)), Pal::popupBg());
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), Pal::text());
    }
}

TEST_F(InterfaceStyleTest, InstallingTwiceKeepsOneStyle)
{
    InterfaceStyle::install();
    QStyle *first = QApplication::style();
    InterfaceStyle::install();
    // QApplication::setStyle() deletes the style it replaces, so a second install must keep the
    // existing object and not swap in a new one.
    EXPECT_EQ(QApplication::style(), first);
}

} // namespace
