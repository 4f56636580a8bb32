#pragma once

#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <vector>

// The coverage of a filled shape, row by row, to clip a layer drawn without
// a clip. A painter's clip path sends every later fill through per-span
// blending, which Qt's raster engine splits across worker threads for any
// fill taller than about a hundred rows; drawing a layer unclipped and
// masking it once keeps each draw on the plain copy paths.
class ShapeMask {
public:
    ShapeMask() = default;
    // The shape's coverage over `deviceSize` device pixels: the shape in
    // logical coordinates, through `transform`, at `pixelRatio`.
    ShapeMask(const QPainterPath &shape, const QTransform &transform, QSize deviceSize, qreal pixelRatio);

    bool isNull() const { return m_coverage.isNull(); }
    // 0 (outside) to 255 (inside) at a device pixel; 0 off the mask.
    int coverage(QPoint device) const;
    // Keeps of `layer` (premultiplied ARGB32) only what lies inside the
    // shape, the layer's top-left pixel standing at `origin` on the mask.
    void clip(QImage &layer, QPoint origin) const;

private:
    // Per row: the pixels with any coverage, [first, last], and the run
    // inside them that is wholly covered, [fullFirst, fullLast] (empty when
    // the row has no such single run).
    struct Row {
        int first = 0;
        int last = -1;
        int fullFirst = 0;
        int fullLast = -1;
    };
    QImage m_coverage; // Alpha8
    std::vector<Row> m_rows;
};
