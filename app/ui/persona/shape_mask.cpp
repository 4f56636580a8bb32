/*
 * Renders a shape once into an 8-bit coverage image and cuts layers to it. The constructor also
 * records, row by row, where coverage begins and ends and where it is solid. The clip step relies
 * on these spans: it clears what lies outside, leaves a solid run untouched and scales only partly
 * covered pixels.
 */
#include "app/ui/persona/shape_mask.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

// A premultiplied pixel scaled by a coverage of 0 to 255, rounded.
inline quint32 scaled(quint32 pixel, quint32 coverage)
{
    // Red and blue share one word in 16-bit lanes, which hold 255 * 255 plus the rounding without
    // a carry. Adding t >> 8 and 128 before the final shift divides by 255: 200 at coverage 128 is
    // 25600, then 25828, then 100.
    quint32 redBlue = (pixel & 0x00ff00ff) * coverage;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
    quint32 alphaGreen = ((pixel >> 8) & 0x00ff00ff) * coverage;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00ff00ff) + 0x00800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

} // namespace

ShapeMask::ShapeMask(const QPainterPath &shape, const QTransform &transform, QSize deviceSize, qreal pixelRatio)
    : m_coverage(deviceSize, QImage::Format_Alpha8)
{
    m_coverage.fill(0);
    {
        QPainter painter(&m_coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        // The left factor applies first: the transform in logical units, then the pixel ratio.
        painter.setTransform(transform * QTransform::fromScale(pixelRatio, pixelRatio));
        painter.fillPath(shape, Qt::black);
    }
    m_rows.resize(deviceSize.height());
    for (int y = 0; y < deviceSize.height(); ++y) {
        const uchar *line = m_coverage.constScanLine(y);
        Row &row = m_rows[y];
        const int width = deviceSize.width();
        int first = 0;
        // An empty row ends with first = width and last = width - 1, an empty span.
        while (first < width && line[first] == 0)
            ++first;
        int last = width - 1;
        while (last >= first && line[last] == 0)
            --last;
        row.first = first;
        row.last = last;
        int fullFirst = first;
        while (fullFirst <= last && line[fullFirst] != 255)
            ++fullFirst;
        int fullLast = last;
        while (fullLast >= fullFirst && line[fullLast] != 255)
            --fullLast;
        // A gap breaks the run: 128 255 90 255 has a 90 between solid pixels, so such a row is
        // handled pixel by pixel.
        const bool single = std::all_of(line + fullFirst, line + fullLast + 1, [](uchar c) { return c == 255; });
        row.fullFirst = single ? fullFirst : 0;
        row.fullLast = single ? fullLast : -1;
    }
}

int ShapeMask::coverage(QPoint device) const
{
    if (!m_coverage.valid(device))
        return 0;
    return m_coverage.constScanLine(device.y())[device.x()];
}

void ShapeMask::clip(QImage &layer, QPoint origin) const
{
    Q_ASSERT(layer.format() == QImage::Format_ARGB32_Premultiplied);
    const int width = layer.width();
    for (int y = 0; y < layer.height(); ++y) {
        auto *pixels = reinterpret_cast<quint32 *>(layer.scanLine(y));
        const int maskY = origin.y() + y;
        if (maskY < 0 || maskY >= int(m_rows.size())) {
            std::memset(pixels, 0, size_t(width) * sizeof(quint32));
            continue;
        }
        const Row &row = m_rows[maskY];
        const uchar *line = m_coverage.constScanLine(maskY);
        // In layer columns: what is left of the shape, on its edges, inside.
        const int first = std::clamp(row.first - origin.x(), 0, width);
        // The lower bound of -1 lets a shape wholly left of the layer clear the full row.
        const int last = std::clamp(row.last - origin.x(), -1, width - 1);
        std::memset(pixels, 0, size_t(first) * sizeof(quint32));
        if (last + 1 < width)
            std::memset(pixels + last + 1, 0, size_t(width - last - 1) * sizeof(quint32));
        const int fullFirst = row.fullFirst - origin.x();
        const int fullLast = row.fullLast - origin.x();
        for (int x = first; x <= last; ++x) {
            if (x >= fullFirst && x <= fullLast) {
                // The loop's ++x then resumes just past the solid run.
                x = fullLast;
                continue;
            }
            const uchar c = line[origin.x() + x];
            if (c != 255)
                pixels[x] = c == 0 ? 0 : scaled(pixels[x], c);
        }
    }
}
