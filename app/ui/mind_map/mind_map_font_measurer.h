#pragma once

#include "app/ui/mind_map/mind_map_layout.h"

#include <QFont>

class QTextLayout;

// Measures and sets the card texts of a mind map in the application font.
// Qt takes whole pixel sizes: a 12.5 or 10.5 px style is set at 13 or 11 px,
// while lines stay style.lineHeight x style.pixelSize apart.
class MindMapFontMeasurer final : public MindMapTextMeasurer {
public:
    QSizeF measure(const QString &text, const MindMapTextStyle &style, qreal maxWidth,
                   bool singleLine) const override;

    static QFont fontFor(const MindMapTextStyle &style);
    // Breaks layout's text (already holding its font) into lines within
    // maxWidth, placed from y 0 at the style's line height; returns the size.
    static QSizeF breakLines(QTextLayout &layout, const MindMapTextStyle &style, qreal maxWidth);
};
