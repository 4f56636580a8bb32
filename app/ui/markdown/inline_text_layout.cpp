/*
 * Lays out one text with QTextLayout, giving each line a box of at least the requested line height
 * and reserving room for painted inline objects. Setting the content or the objects drops the
 * layout; layout(width) builds it again, and painting and hit testing then read the result. Until
 * that call, paint draws nothing, positionAt gives 0 and selectionBoxes is empty. m_lines runs
 * parallel to the lines of the QTextLayout and holds the taller boxes, while the Qt lines know
 * only their glyph height. Points and boxes are relative to the layout's own origin, which paint
 * adds.
 */
#include "app/ui/markdown/inline_text_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>

void InlineTextLayout::setContent(const QString &text, const QFont &font,
                                  const QList<QTextLayout::FormatRange> &formats, double lineHeight,
                                  Qt::Alignment alignment, bool wrap)
{
    // Line breaks of the source stay line breaks.
    m_text = text;
    // QTextLayout breaks lines at the separator, not at a newline. One character replaces one, so
    // format, strike and object positions still fit.
    m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_font = font;
    m_formats = formats;
    m_lineHeight = lineHeight;
    m_alignment = alignment;
    m_wrap = wrap;
    m_layout.reset();
    m_width = -1;
}

void InlineTextLayout::setInlineObjects(QList<InlineObject> objects)
{
    m_objects = std::move(objects);
    m_layout.reset();
    m_width = -1;
}

void InlineTextLayout::setStrikes(QList<std::pair<int, int>> ranges, QColor color, double width)
{
    // Strikes are only painted over the finished lines, so the layout can stay.
    m_strikes = std::move(ranges);
    m_strikeColor = color;
    m_strikeWidth = width;
}

QSizeF InlineTextLayout::layout(double width)
{
    // Repeated calls with practically the same width return the cached size without laying out
    // again.
    if (m_layout && std::abs(width - m_width) < 0.01)
        return m_size;
    m_width = width;
    m_layout = std::make_unique<QTextLayout>(m_text, m_font);
    m_layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats = m_formats;
    // An object reserves its width as letter spacing on its one position.
    for (const InlineObject &object : std::as_const(m_objects)) {
        QTextLayout::FormatRange range;
        range.start = object.position;
        range.length = 1;
        QFont font = m_font;
        for (const QTextLayout::FormatRange &format : std::as_const(m_formats)) {
            if (format.start <= object.position && object.position < format.start + format.length
                && format.format.hasProperty(QTextFormat::FontPixelSize))
                font.setPixelSize(format.format.font().pixelSize());
        }
        const double advance = QFontMetricsF(font).horizontalAdvance(m_text.at(object.position));
        range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Letter spacing is added after the character's own advance, so only the difference is
        // needed: an object 40 wide on a placeholder 4 wide gets 36. The sum is the object's
        // width.
        range.format.setFontLetterSpacing(object.size.width() - advance);
        range.format.setForeground(Qt::transparent);
        // Appended last so that the spacing and the transparent colour win over the text formats
        // at that position.
        formats.append(range);
    }
    m_layout->setFormats(formats);
    QTextOption option(m_alignment);
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(option);

    m_lines.clear();
    m_naturalWidth = 0;
    double y = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // Without wrapping the line gets a width that ordinary text does not reach, so only line
        // separators break it. With wrapping, at least 1 is used even when the given width is 0 or
        // negative.
        if (m_wrap)
            line.setLineWidth(std::max(1.0, width));
        else
            line.setLineWidth(1e6);
        double box = m_lineHeight;
        for (const InlineObject &object : std::as_const(m_objects)) {
            if (object.position >= line.textStart() && object.position < line.textStart() + line.textLength())
                box = std::max(box, object.size.height() + 4);
        }
        const double glyphs = line.ascent() + line.descent();
        box = std::max(box, glyphs);
        // Centres the glyphs in the box: with a box of 24 and glyphs 18 high the line sits 3 below
        // the box's top.
        line.setPosition(QPointF(0, y + (box - glyphs) / 2));
        m_lines.append({y, box});
        m_naturalWidth = std::max(m_naturalWidth, line.naturalTextWidth());
        y += box;
    }
    m_layout->endLayout();
    // Even a layout that yields no line takes up the height of one.
    if (m_lines.isEmpty())
        y = m_lineHeight;
    // Wrapped text reports the width it was given; unwrapped text reports its widest line, which
    // callers can use for scrolling.
    m_size = QSizeF(m_wrap ? width : m_naturalWidth, y);
    return m_size;
}

void InlineTextLayout::paint(QPainter &painter, QPointF origin, int selectionStart, int selectionEnd,
                             QColor selectionBackground) const
{
    if (!m_layout)
        return;
    QList<QTextLayout::FormatRange> selections;
    if (selectionStart != selectionEnd) {
        QTextLayout::FormatRange selection;
        // The selection may run backwards, from a later to an earlier position; equal ends mean no
        // selection.
        selection.start = std::min(selectionStart, selectionEnd);
        selection.length = std::abs(selectionEnd - selectionStart);
        selection.format.setBackground(selectionBackground);
        selections.append(selection);
    }
    m_layout->draw(&painter, origin, selections);
    for (const InlineObject &object : m_objects) {
        const QTextLine line = m_layout->lineForTextPosition(object.position);
        if (!line.isValid())
            continue;
        const double x = line.cursorToX(object.position);
        // Undoes the centring done in layout() to get the box's top back: a line at y = 3, 18 high
        // in a box of 24, gives 0. The object is then centred in the whole box, not in the glyph
        // height.
        const double lineTop = line.y() - (m_lines.value(line.lineNumber()).height - line.height()) / 2;
        const double box = m_lines.value(line.lineNumber()).height;
        const QRectF rect(origin.x() + x, origin.y() + lineTop + (box - object.size.height()) / 2,
                          object.size.width(), object.size.height());
        if (object.paint)
            object.paint(painter, rect);
    }
    if (m_strikes.isEmpty())
        return;
    painter.save();
    QPen pen(m_strikeColor, m_strikeWidth);
    // Flat caps end the stroke exactly at the text's edges.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const auto &[start, end] : m_strikes) {
        for (const QRectF &box : selectionBoxes(std::min(start, end), std::max(start, end))) {
            // A line that holds nothing but a line break gives a box without width, where there is
            // nothing to strike.
            if (box.right() <= box.left())
                continue;
            const double y = box.top() + box.height() * 0.48;
            painter.drawLine(QPointF(origin.x() + box.left(), origin.y() + y),
                             QPointF(origin.x() + box.right(), origin.y() + y));
        }
    }
    painter.restore();
}

int InlineTextLayout::positionAt(QPointF point) const
{
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    // Starts with the last line, so a point below the text lands there. A point above the text
    // already matches the first line.
    int index = m_lines.size() - 1;
    for (int i = 0; i < m_lines.size(); ++i) {
        // Compares with the line boxes, so the space between glyphs of neighbouring lines belongs
        // to a line too. With two boxes of 24, y = 30 selects the second.
        if (point.y() < m_lines[i].top + m_lines[i].height) {
            index = i;
            break;
        }
    }
    return m_layout->lineAt(index).xToCursor(point.x());
}

// Gives one box per line that the range touches, as high as the glyphs. The end is exclusive and
// start must not exceed end: a reversed range gives no boxes, which is why paint sorts the ends
// first.
QList<QRectF> InlineTextLayout::selectionBoxes(int start, int end) const
{
    QList<QRectF> boxes;
    if (!m_layout)
        return boxes;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        const int from = std::max(start, lineStart);
        const int to = std::min(end, lineEnd);
        if (from >= to)
            continue;
        // A line break at the end of the line is not drawn.
        int last = to;
        while (last > from && m_text.at(last - 1) == QChar::LineSeparator)
            --last;
        const double left = line.cursorToX(from);
        const double right = line.cursorToX(last);
        // In right-to-left text the later position can lie further left, so the edges are sorted.
        boxes.append(QRectF(QPointF(std::min(left, right), line.y()), QPointF(std::max(left, right), line.y() + line.height())));
    }
    return boxes;
}
