/*
 * Fills a QPalette from Pal's colours and installs it for the whole application, with variants for
 * menus and dialogs. Pal's getters take no brightness argument, so both functions hold a
 * ScopedBrightness while they read colours, and the previous value is back when they return.
 * applyTheme builds the palette once and derives the menu and dialog palettes from it by replacing
 * only their surface roles.
 */
#include "app/ui/theme/build_theme.h"

#include "app/ui/theme/interface_style.h"
#include "app/ui/theme/pal.h"

#include <QApplication>
#include <QToolTip>

namespace {

// Pal answers for the process-wide brightness; building the other set reads
// it under a temporarily switched value.
class ScopedBrightness {
public:
    explicit ScopedBrightness(Brightness brightness)
        : m_saved(Pal::brightness())
    {
        Pal::setBrightness(brightness);
    }
    ~ScopedBrightness() { Pal::setBrightness(m_saved); }
    Q_DISABLE_COPY_MOVE(ScopedBrightness)

private:
    Brightness m_saved;
};

// The palette comes in by value, so the caller's own keeps its page surface and can serve as the
// base for the next variant.
QPalette withSurface(QPalette palette, const QColor &surface)
{
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::Base, surface);
    return palette;
}

} // namespace

QPalette buildTheme(Brightness brightness)
{
    const ScopedBrightness scope(brightness);
    QPalette palette;
    palette.setColor(QPalette::Window, Pal::page());
    palette.setColor(QPalette::Base, Pal::page());
    palette.setColor(QPalette::AlternateBase, Pal::cardAlt());
    palette.setColor(QPalette::WindowText, Pal::text());
    palette.setColor(QPalette::Text, Pal::text());
    palette.setColor(QPalette::BrightText, Pal::textStrong());
    palette.setColor(QPalette::Button, Pal::cardAlt());
    palette.setColor(QPalette::ButtonText, Pal::text());
    palette.setColor(QPalette::Highlight, Pal::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Pal::link());
    palette.setColor(QPalette::LinkVisited, Pal::link());
    palette.setColor(QPalette::PlaceholderText, Pal::dim());
    palette.setColor(QPalette::ToolTipBase, Pal::popupBg());
    palette.setColor(QPalette::ToolTipText, Pal::text());
    // Frame and bevel shades.
    palette.setColor(QPalette::Light, Pal::card());
    palette.setColor(QPalette::Midlight, Pal::cardAlt());
    palette.setColor(QPalette::Mid, Pal::border());
    palette.setColor(QPalette::Dark, Pal::rule());
    palette.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group writes the active, inactive and disabled groups alike, so this loop
    // has to follow the calls above; run earlier, its dim colour would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Pal::dim());
    return palette;
}

void applyTheme(Brightness brightness)
{
    // The style first: installing one resets the application palette.
    InterfaceStyle::install();
    const QPalette palette = buildTheme(brightness);
    // buildTheme has already restored the old brightness, so popupBg and sheet below need a scope
    // of their own. Without it, applying Light while Pal is Dark would put menu text 0xFF23232A on
    // a surface of 0xFF23232B.
    const ScopedBrightness scope(brightness);
    QApplication::setPalette(palette);
    QApplication::setPalette(withSurface(palette, Pal::popupBg()), "QMenu");
    QApplication::setPalette(withSurface(palette, Pal::sheet()), "QDialog");
    QToolTip::setPalette(palette);
}
