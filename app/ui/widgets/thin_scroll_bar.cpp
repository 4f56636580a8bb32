/*
 * Writes a vertical scroll bar's look into its style sheet, with the palette's colour copied in at
 * the time of the call.
 */
#include "app/ui/widgets/thin_scroll_bar.h"

#include "app/ui/theme/pal.h"

#include <QScrollBar>

void styleThinScrollBar(QScrollBar *bar, int width)
{
    const QColor handle = Pal::handleBar();
    // Spelt out as rgba because name() would drop the handle's alpha.
    const QString colour = QStringLiteral("rgba(%1, %2, %3, %4)")
                               .arg(handle.red())
                               .arg(handle.green())
                               .arg(handle.blue())
                               .arg(handle.alpha());
    // The radius is half the width rounded down: a width of 7 gives 3.
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(width)
            .arg(colour)
            .arg(width / 2));
}
