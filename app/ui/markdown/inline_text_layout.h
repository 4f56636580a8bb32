#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QTextLayout>
#include <functional>
#include <memory>

class QPainter;

// One paragraph of styled text laid out at a width: a QTextLayout with line
// boxes of a fixed height (the font size times a line-height factor, the
// text centred in it, taller when an inline object needs more), optional
// inline objects that take one text position each, selection painting, a
// strike line over chosen ranges and hit-testing. Offsets are positions in
// the displayed text.
class InlineTextLayout {
public:
    // Something drawn in place of one position of the text (a formula).
    struct InlineObject {
        int position = 0;
        QSizeF size{};
        std::function<void(QPainter &, const QRectF &)> paint{};
    };

    InlineTextLayout() = default;
    Q_DISABLE_COPY_MOVE(InlineTextLayout)

    // text with its format ranges; lineHeight in pixels; wrap false keeps
    // every source line on one line.
    void setContent(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats,
                    double lineHeight, Qt::Alignment alignment, bool wrap);
    // Replaces the objects (sizes may change when a formula gets typeset).
    void setInlineObjects(QList<InlineObject> objects);
    void setStrikes(QList<std::pair<int, int>> ranges, QColor color, double width);

    const QString &text() const { return m_text; }
    const QList<std::pair<int, int>> &strikes() const { return m_strikes; }

    // Lays out at width (ignored for wrapping when wrap is false) and gives
    // the size taken: the given width (or the widest line unwrapped) by the
    // sum of the line boxes.
    QSizeF layout(double width);
    QSizeF size() const { return m_size; }
    // The widest line, for text that is not wrapped.
    double naturalWidth() const { return m_naturalWidth; }

    // Paints with its top-left at origin; selection [start, end) is shown
    // in the highlight colours when start != end.
    void paint(QPainter &painter, QPointF origin, int selectionStart = 0, int selectionEnd = 0,
               QColor selectionBackground = {}) const;
    // The text position nearest to point (layout coordinates).
    int positionAt(QPointF point) const;
    // The glyph boxes (tight, without the line box padding) of [start, end).
    QList<QRectF> selectionBoxes(int start, int end) const;

private:
    struct Line {
        double top = 0;
        double height = 0;
    };

    QString m_text;
    std::unique_ptr<QTextLayout> m_layout;
    QList<QTextLayout::FormatRange> m_formats;
    QList<InlineObject> m_objects;
    QList<std::pair<int, int>> m_strikes;
    QColor m_strikeColor;
    double m_strikeWidth = 1;
    QFont m_font;
    double m_lineHeight = 20;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wrap = true;
    QList<Line> m_lines;
    QSizeF m_size;
    double m_naturalWidth = 0;
    double m_width = -1;
};
