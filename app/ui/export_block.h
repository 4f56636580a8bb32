#pragma once

#include "app/data/markdown_blocks.h"

#include <QImage>
#include <QList>
#include <memory>

class QPainter;
class QTextDocument;

// One block of a document as the export preview prints it: laid out at the
// content width of an A4 page (page units) in a print look close to the
// printed PDF, with fixed colours of ink on white paper whatever the theme.
// The height includes the block's gaps above and below.
class ExportBlock {
public:
    explicit ExportBlock(MdBlock block);
    ~ExportBlock();
    Q_DISABLE_COPY_MOVE(ExportBlock)

    // Lays the block out at width; returns its height.
    double layout(double width);
    double height() const { return m_height; }
    // Paints the block with its top-left at (0, 0).
    void paint(QPainter &painter) const;

private:
    struct Cell;

    double _layoutTable(double width);
    double _layoutMath(double width);
    void _paintTable(QPainter &painter) const;
    void _paintMath(QPainter &painter) const;

    MdBlock m_block;
    double m_width = 0;
    double m_height = 0;
    double m_top = 0;    // gap above
    double m_bottom = 0; // gap below
    std::unique_ptr<QTextDocument> m_text;
    std::unique_ptr<QTextDocument> m_marker;
    QImage m_image;
    QSizeF m_imageSize;
    QList<QList<std::shared_ptr<Cell>>> m_rows;
    QList<double> m_rowHeights;
};
