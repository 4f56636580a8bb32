#pragma once

#include "app/data/markdown/markdown_blocks.h"
#include "app/data/markdown/math_tag.h"

#include <QImage>
#include <QList>
#include <memory>

class QPainter;
class QTextDocument;

// One block of a document as the export preview prints it: laid out at the
// content width of an A4 page (page units, the print page's CSS pixels) in
// the printed PDF's type sizes, line heights and spacing, so that the
// preview's pages break where the paper's do, with fixed colours of ink on
// white paper whatever the theme. The height includes the block's gaps
// above and below.
class ExportBlock {
public:
    explicit ExportBlock(MdBlock block);
    ~ExportBlock();
    Q_DISABLE_COPY_MOVE(ExportBlock)

    MdType type() const { return m_block.type; }
    // What stands around the block on paper: the space below the block
    // before it (the larger of two such spaces is kept, the other falls
    // away) and whether it is the last item of a list.
    void setNeighbours(double gapAbove, bool endsList);
    // Lays the block out at width; returns its height.
    double layout(double width);
    double height() const { return m_height; }
    // The spaces the block keeps above and below itself.
    double gapAbove() const { return m_top; }
    double gapBelow() const { return m_bottom; }
    // The room the block needs below its text on its page: a heading stays
    // on a page only with two lines of body text below it.
    double roomBelow() const;
    // Where a page may end inside the block (after laid out): below a line
    // of its text, with two lines on each side, or between two rows of a
    // table, in ascending order.
    QList<double> pageBreaks() const;
    // The text of the first line that starts at or below y (empty when none
    // does, or the block has no text lines).
    QString lineFrom(double y) const;
    // Paints the block with its top-left at (0, 0).
    void paint(QPainter &painter) const;

private:
    struct Cell;

    double _layoutTable(double width);
    double _layoutMath(double width);
    void _paintMathFallback(QPainter &painter) const;
    void _paintTable(QPainter &painter) const;
    void _paintMath(QPainter &painter) const;

    MdBlock m_block;
    double m_width = 0;
    double m_height = 0;
    double m_top = 0;    // gap above
    double m_bottom = 0; // gap below
    double m_textTop = 0; // from the content's top to its text
    double m_gapAbove = 0;
    bool m_endsList = false;
    std::unique_ptr<QTextDocument> m_text;
    std::unique_ptr<QTextDocument> m_marker;
    // A display formula: its body and tag, the tag's text laid out, and
    // whether typesetting failed (its TeX is then shown whole, framed).
    MathTag m_math;
    std::unique_ptr<QTextDocument> m_mathTag;
    bool m_mathFailed = false;
    QImage m_image;
    QSizeF m_imageSize;
    QList<QList<std::shared_ptr<Cell>>> m_rows;
    QList<double> m_rowHeights;
    QList<double> m_columnWidths;
};
