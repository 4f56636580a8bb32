/*
 * Builds the items that measure and paint text, list, code and table blocks. A caller gets an item
 * from one of the make functions at the end, calls layout() with a width to learn the height, then
 * paint() with the box. Items paint only their decoration, such as boxes, rules and list markers;
 * the block's own words are drawn by the caller from the pointers and origins that texts()
 * returns. Those pointers belong to the item and die with it. Origins in code and tables follow
 * the last layout(), so that has to come first.
 */
#include "app/data/markdown/code_highlighter.h"
#include "app/ui/markdown/block_text.h"
#include "app/ui/markdown/markdown_items.h"
#include "app/ui/theme/pal.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// What a heading adds to body text. At a font size of 16, an h1 is 16 + 12 = 28 in size, with
// spacing of 26 above and 10 below.
struct HeadingLook {
    double sizeDelta;
    int weight;
    double above;
    double below;
};

HeadingLook headingLook(MdType type)
{
    switch (type) {
    case MdType::h1:
        return {12, 700, 26, 10};
    case MdType::h2:
        return {7, 700, 22, 8};
    case MdType::h3:
        return {3, 600, 18, 6};
    default:
        return {1, 600, 14, 4};
    }
}

// Headings and paragraphs: the text alone.
class PlainTextItem final : public MarkdownBlockItem {
public:
    PlainTextItem(const MdBlock &block, const TextLook &look, double above, double below)
        : MarkdownBlockItem(block, above, below)
        , m_text(block.text, look)
    {
    }
    double layout(double width) override { return m_text.layout().layout(width).height(); }
    void paint(QPainter &, const QRectF &) const override {}
    // The cast is needed because this method is const while Text carries a non-const pointer. It
    // points at a member, so it lasts as long as the item.
    QList<Text> texts() const override { return {{const_cast<BlockText *>(&m_text), {0, 0}}}; }
    bool refreshFormulas() override { return m_text.refreshFormulas(); }

private:
    BlockText m_text;
};

// A quote: tinted box, accent bar on the left.
class QuoteItem final : public MarkdownBlockItem {
public:
    static constexpr double left = 14, top = 8, right = 12, bottom = 8;

    QuoteItem(const MdBlock &block, double fontSize)
        : MarkdownBlockItem(block, 0, 12)
        , m_text(block.text, {Pal::meta(), fontSize - 0.5, 400, 1.7})
    {
    }
    double layout(double width) override
    {
        // A width of 400 leaves 400 - 14 - 12 = 374 for the text. The floor of 1 keeps the text
        // width positive in a very narrow view. texts() repeats the same padding as its origin, so
        // the two must change together.
        return top + m_text.layout().layout(std::max(1.0, width - left - right)).height() + bottom;
    }
    void paint(QPainter &painter, const QRectF &box) const override
    {
        painter.fillRect(box, Pal::codeBg());
        painter.fillRect(QRectF(box.topLeft(), QSizeF(3, box.height())), Pal::accent());
    }
    QList<Text> texts() const override { return {{const_cast<BlockText *>(&m_text), {left, top}}}; }
    bool refreshFormulas() override { return m_text.refreshFormulas(); }

private:
    BlockText m_text;
};

void drawCheckBox(QPainter &painter, const QRectF &box, bool checked)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = box.adjusted(1.5, 1.5, -1.5, -1.5);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Pal::accentText());
        painter.drawRoundedRect(square, 2.5, 2.5);
        QPen pen(Pal::page(), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const double s = square.width();
        // The tick is placed in fractions of the square. ListItem passes a 16 pixel box, so s is
        // 13 and the tick runs from (2.86, 6.76) to (5.46, 9.36) and up to (10.14, 3.9).
        painter.drawPolyline(QPolygonF{square.topLeft() + QPointF(s * 0.22, s * 0.52),
                                       square.topLeft() + QPointF(s * 0.42, s * 0.72),
                                       square.topLeft() + QPointF(s * 0.78, s * 0.3)});
    } else {
        painter.setPen(QPen(Pal::meta(), 1.6));
        painter.setBrush(Qt::NoBrush);
        // Half of the 1.6 pen falls outside the path; the 0.8 inset puts its outer edge where the
        // filled square ends.
        painter.drawRoundedRect(square.adjusted(0.8, 0.8, -0.8, -0.8), 2.5, 2.5);
    }
    painter.restore();
}

// A list row: marker area, then the item text.
class ListItem final : public MarkdownBlockItem {
public:
    static constexpr double markerWidth = 26, markerGap = 8;

    // A checked row is dimmed through its text colour. That is chosen once, here, so another
    // checked state needs a new item.
    ListItem(const MdBlock &block, double fontSize)
        : MarkdownBlockItem(block, 0, 5)
        , m_fontSize(fontSize)
        , m_text(block.text, {block.checked ? Pal::meta() : Pal::text(), fontSize, 400, 1.7})
    {
    }
    double layout(double width) override
    {
        const double text = m_text.layout().layout(std::max(1.0, width - markerWidth - markerGap)).height();
        // At least one line high, so the marker has room beside an empty text: 34 pixels at font
        // size 20.
        return std::max(text, m_fontSize * 1.7);
    }
    void paint(QPainter &painter, const QRectF &box) const override
    {
        // As high as one line, not the whole row, so the mark stays beside the first line when the
        // text wraps.
        const QRectF marker(box.topLeft(), QSizeF(markerWidth, m_fontSize * 1.7));
        switch (block().type) {
        case MdType::todo:
            drawCheckBox(painter, QRectF(marker.center() - QPointF(8, 8), QSizeF(16, 16)), block().checked);
            break;
        case MdType::bullet:
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::meta());
            painter.drawEllipse(QRectF(marker.center() - QPointF(2.5, 2.5), QSizeF(5, 5)));
            painter.restore();
            break;
        // Right alignment lines up the dots of 9. and 10. The font and pen are not put back here;
        // the view restores the painter after each item.
        default: {
            QFont font = lookFont(m_fontSize - 1.5, 400);
            painter.setFont(font);
            painter.setPen(Pal::meta());
            painter.drawText(marker, Qt::AlignRight | Qt::AlignVCenter, QString::number(block().number) + u'.');
            break;
        }
        }
    }
    QList<Text> texts() const override
    {
        return {{const_cast<BlockText *>(&m_text), {markerWidth + markerGap, 0}}};
    }
    bool refreshFormulas() override { return m_text.refreshFormulas(); }

private:
    double m_fontSize;
    BlockText m_text;
};

// One colour range per token that isn't plain; plain ones keep the base colour of the text. The
// ranges are offsets into block.text and fit only a BlockText made from that same string.
QList<QTextLayout::FormatRange> codeFormats(const MdBlock &block)
{
    QList<QTextLayout::FormatRange> formats;
    const std::optional<QString> language =
        block.lang.isEmpty() ? std::nullopt : std::optional<QString>(block.lang);
    for (const CodeToken &token : tokenizeCode(block.text, language)) {
        QColor color;
        switch (token.kind) {
        case CodeKind::plain:
            continue;
        case CodeKind::keyword:
            color = Pal::codeKey();
            break;
        case CodeKind::string:
            color = Pal::codeString();
            break;
        case CodeKind::comment:
            color = Pal::codeComment();
            break;
        case CodeKind::number:
            color = Pal::codeNum();
            break;
        case CodeKind::type:
            color = Pal::link();
            break;
        }
        QTextLayout::FormatRange range;
        range.start = int(token.start);
        range.length = int(token.end - token.start);
        range.format.setForeground(color);
        formats.append(range);
    }
    return formats;
}

// Fenced code: a bordered box whose long lines scroll sideways.
class CodeItem final : public MarkdownBlockItem {
public:
    static constexpr double padding = 12;

    CodeItem(const MdBlock &block, double fontSize)
        : MarkdownBlockItem(block, 0, 12)
        , m_text(block.text, monoFont(fontSize - 1.5), Pal::codeText(), 1.6, codeFormats(block))
    {
    }
    double layout(double width) override
    {
        m_width = width;
        const double height = m_text.layout().layout(width).height();
        // A wider box leaves less to scroll, so the old offset may now be too large. This needs
        // m_width and the text layout from the lines above.
        m_scroll = std::clamp(m_scroll, 0.0, _maxScroll());
        return padding + height + padding;
    }
    void paint(QPainter &painter, const QRectF &box) const override
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Pal::rule(), 1));
        painter.setBrush(Pal::codeBg());
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.restore();
    }
    QList<Text> texts() const override
    {
        // Scrolling moves the origin left: with a scroll of 30 the text starts at 12 - 30 = -18,
        // and the view's clip cuts off what leaves the box.
        return {{const_cast<BlockText *>(&m_text), {padding - m_scroll, padding}}};
    }
    bool scrollBy(double dx) override
    {
        const double next = std::clamp(m_scroll + dx, 0.0, _maxScroll());
        // false tells the view that nothing moved, so the wheel event can go on to the page.
        if (next == m_scroll)
            return false;
        m_scroll = next;
        return true;
    }

private:
    // What doesn't fit between the paddings: text 900 wide in a box of 600 gives 900 - (600 - 24)
    // = 324.
    double _maxScroll() const { return std::max(0.0, m_text.layout().naturalWidth() - (m_width - 2 * padding)); }

    BlockText m_text;
    double m_width = 0;
    double m_scroll = 0;
};

// A table: equal columns, a rule around every cell, the first row a header.
class TableItem final : public MarkdownBlockItem {
public:
    static constexpr double padX = 10, padY = 8;

    // The longest row sets the column count; a shorter one leaves its last columns blank.
    // block.rows must hold a value, as it is dereferenced at once.
    TableItem(const MdBlock &block, double fontSize)
        : MarkdownBlockItem(block, 0, 12)
    {
        const QList<QStringList> &rows = *block.rows;
        const QList<MdAlign> aligns = block.aligns.value_or(QList<MdAlign>{});
        for (int r = 0; r < rows.size(); ++r) {
            m_columns = std::max(m_columns, int(rows[r].size()));
            std::vector<std::unique_ptr<BlockText>> cells;
            for (int c = 0; c < rows[r].size(); ++c) {
                const MdAlign align = c < aligns.size() ? aligns[c] : MdAlign::left;
                const Qt::Alignment alignment = align == MdAlign::center ? Qt::AlignHCenter
                                                : align == MdAlign::right ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
                const TextLook look = r == 0 ? TextLook{Pal::textStrong(), fontSize - 0.5, 600, 1.5}
                                             : TextLook{Pal::text(), fontSize - 0.5, 400, 1.5};
                cells.push_back(std::make_unique<BlockText>(rows[r][c], look, alignment));
            }
            m_cells.push_back(std::move(cells));
        }
    }
    double layout(double width) override
    {
        // A table with no cells has zero columns, which must not reach the division.
        m_columnWidth = m_columns > 0 ? width / m_columns : width;
        m_rowTops.clear();
        double y = 0;
        for (const auto &row : m_cells) {
            // One top per row, and after the loop the bottom of the last, so row r ends at
            // m_rowTops[r + 1]. Rows with texts 20 and 40 high give 0, 36 and 92.
            m_rowTops.append(y);
            double height = 0;
            for (const auto &cell : row)
                height = std::max(height, cell->layout().layout(std::max(1.0, m_columnWidth - 2 * padX)).height());
            y += padY + height + padY;
        }
        m_rowTops.append(y);
        return y;
    }
    void paint(QPainter &painter, const QRectF &box) const override
    {
        // Fewer than two entries means no rows or no layout() yet, so there is no header to fill.
        if (m_rowTops.size() < 2)
            return;
        painter.fillRect(QRectF(box.left(), box.top(), box.width(), m_rowTops[1]), Pal::card());
        painter.save();
        painter.setPen(QPen(Pal::rule(), 1));
        const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRect(outline);
        for (int r = 1; r + 1 < m_rowTops.size(); ++r)
            painter.drawLine(QPointF(outline.left(), box.top() + m_rowTops[r] + 0.5),
                             QPointF(outline.right(), box.top() + m_rowTops[r] + 0.5));
        for (int c = 1; c < m_columns; ++c)
            painter.drawLine(QPointF(box.left() + c * m_columnWidth + 0.5, outline.top()),
                             QPointF(box.left() + c * m_columnWidth + 0.5, outline.bottom()));
        painter.restore();
    }
    QList<Text> texts() const override
    {
        QList<Text> texts;
        for (size_t r = 0; r < m_cells.size(); ++r) {
            // The view calls texts() on a new item before layout(), when m_rowTops is still empty;
            // value() then gives 0 where an index would be out of range. The view's selection
            // keeps a position in this list, so the order has to stay the same.
            for (size_t c = 0; c < m_cells[r].size(); ++c)
                texts.append({m_cells[r][c].get(), {c * m_columnWidth + padX, m_rowTops.value(int(r)) + padY}});
        }
        return texts;
    }
    bool refreshFormulas() override
    {
        bool changed = false;
        for (const auto &row : m_cells) {
            // The call stands before the ||, so the remaining cells are still refreshed after one
            // has changed.
            for (const auto &cell : row)
                changed = cell->refreshFormulas() || changed;
        }
        return changed;
    }

private:
    std::vector<std::vector<std::unique_ptr<BlockText>>> m_cells;
    int m_columns = 0;
    double m_columnWidth = 0;
    QList<double> m_rowTops;
};

} // namespace

std::unique_ptr<MarkdownBlockItem> makeTextItem(const MdBlock &block, double fontSize)
{
    if (block.type == MdType::quote)
        return std::make_unique<QuoteItem>(block, fontSize);
    if (block.type == MdType::paragraph)
        return std::make_unique<PlainTextItem>(block, TextLook{Pal::text(), fontSize, 400, 1.75}, 0, 12);
    // Types other than quote and paragraph are styled as headings here, so list, code and table
    // blocks must go to their own functions.
    const HeadingLook look = headingLook(block.type);
    return std::make_unique<PlainTextItem>(block, TextLook{Pal::textStrong(), fontSize + look.sizeDelta, look.weight, 1.6},
                                           look.above, look.below);
}

std::unique_ptr<MarkdownBlockItem> makeListItem(const MdBlock &block, double fontSize)
{
    return std::make_unique<ListItem>(block, fontSize);
}

std::unique_ptr<MarkdownBlockItem> makeCodeItem(const MdBlock &block, double fontSize)
{
    return std::make_unique<CodeItem>(block, fontSize);
}

std::unique_ptr<MarkdownBlockItem> makeTableItem(const MdBlock &block, double fontSize)
{
    return std::make_unique<TableItem>(block, fontSize);
}
