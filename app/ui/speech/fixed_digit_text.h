#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

class QPainter;
class QRectF;

// Text whose digits all take the width of the font's widest digit, each
// centred in its cell, so that a running time ("01:07", "01:08") keeps its
// width and its place. Qt cannot switch a face to its tabular figures;
// laying the digits out in cells of one width looks the same with any face.
class FixedDigitText {
public:
    explicit FixedDigitText(const QFont &font);

    qreal width(const QString &text) const;
    // Draws text in font at the left of rect, centred vertically.
    void draw(QPainter &painter, const QRectF &rect, const QString &text) const;

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_digitWidth = 0;
};
