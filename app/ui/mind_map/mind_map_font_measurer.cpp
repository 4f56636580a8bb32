/*
 * Sizes mind-map text with Qt's font classes. measure picks the path: a single line is answered by
 * font metrics alone, wrapped text goes through a QTextLayout in breakLines, and both take their
 * font from fontFor, so text drawn in another font may not fit the size given.
 */
#include "app/ui/mind_map/mind_map_font_measurer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

QFont MindMapFontMeasurer::fontFor(const MindMapTextStyle &style)
{
    QFont font = QApplication::font();
    // lround takes halves away from zero, so 12.5 gives 13. The floor of 1 is there because Qt
    // refuses pixel sizes of 0 or less.
    font.setPixelSize(std::max(1, int(std::lround(style.pixelSize))));
    font.setWeight(style.weight >= 600 ? QFont::DemiBold : QFont::Normal);
    return font;
}

QSizeF MindMapFontMeasurer::breakLines(QTextLayout &layout, const MindMapTextStyle &style, qreal maxWidth)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal lineHeight = style.pixelSize * style.lineHeight;
    qreal width = 0;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line's height and natural width are known only once it has been given a width.
        line.setLineWidth(maxWidth);
        // Centre the font's own line box in the style's line height.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        width = std::max(width, line.naturalTextWidth());
        y += lineHeight;
    }
    layout.endLayout();
    // At 12.5 px and a factor of 1.35 a line takes 16.875, so two lines give 33.75.
    return {std::min(width, maxWidth), std::max(y, lineHeight)};
}

QSizeF MindMapFontMeasurer::measure(const QString &text, const MindMapTextStyle &style, qreal maxWidth,
                                    bool singleLine) const
{
    const QFont font = fontFor(style);
    if (singleLine) {
        const QFontMetricsF metrics(font);
        return {std::min(metrics.horizontalAdvance(text), maxWidth), style.pixelSize * style.lineHeight};
    }
    QTextLayout layout(text, font);
    return breakLines(layout, style, maxWidth);
}
