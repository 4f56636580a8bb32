/*
 * Checks a mask that stores, for each device pixel, how much of a transformed shape covers it, and
 * that cuts image layers to that shape. One test clips patterned layers and compares each pixel
 * with its original through the mask's own coverage. The other checks that coverage itself at
 * hand-picked points, so an error common to clip() and coverage() does not slip through.
 */
#include "app/ui/persona/shape_mask.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// QTransform applies the last call to a point first: the centre goes to the origin, is turned
// there and is moved back, so it stays where it was. Turning about the x or y axis adds
// perspective, which makes straight rows of the box slightly uneven.
QTransform tilted(QPointF centre)
{
    QTransform tilt;
    tilt.translate(centre.x(), centre.y());
    tilt.rotateRadians(0.045, Qt::YAxis);
    tilt.rotateRadians(-0.035, Qt::XAxis);
    tilt.translate(-centre.x(), -centre.y());
    return tilt;
}

// An opaque layer whose every pixel differs, so that a pixel taken from
// the wrong place shows.
QImage patterned(QSize size)
{
    // With full alpha the premultiplied values equal the plain colours, so they can be written
    // directly.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba((x * 7) & 0xff, (y * 5) & 0xff, (x + y) & 0xff, 255);
    }
    return layer;
}

// `shape` is in logical units and `ratio` gives the pixels per unit: at 2 the 120 by 80 area
// becomes a 240 by 160 mask. `origin` and `layer` are in mask pixels.
struct MaskCase {
    const char *name;
    QPainterPath shape;
    QTransform transform;
    qreal ratio;
    QPoint origin; // of the layer on the mask
    QSize layer;
};

QPainterPath roundedBox()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(10, 8, 100, 60), 18, 18);
    return path;
}

QPainterPath ring()
{
    // Rows through the hole hold two covered runs, not one.
    QPainterPath path;
    // The path's default odd-even filling turns the inner ellipse into a hole. On row 40 the
    // covered runs are x 26 to 44 and 76 to 94.
    path.addEllipse(QPointF(60, 40), 34, 30);
    path.addEllipse(QPointF(60, 40), 16, 12);
    return path;
}

TEST(ShapeMaskTest, ClippingKeepsEachPixelByTheShapesCoverage)
{
    const MaskCase cases[] = {
        {"rounded box", roundedBox(), QTransform(), 1, QPoint(0, 0), QSize(120, 80)},
        {"tilted box", roundedBox(), tilted(QPointF(60, 38)), 1, QPoint(0, 0), QSize(120, 80)},
        {"tilted box at twice the pixels", roundedBox(), tilted(QPointF(60, 38)), 2, QPoint(0, 0), QSize(240, 160)},
        {"ring", ring(), QTransform(), 1, QPoint(0, 0), QSize(120, 80)},
        {"layer inside the mask", roundedBox(), tilted(QPointF(60, 38)), 1, QPoint(5, 20), QSize(50, 30)},
        {"layer over the mask's edges", roundedBox(), QTransform(), 1, QPoint(90, 60), QSize(60, 40)},
    };
    for (const MaskCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize maskSize = (QSizeF(120, 80) * c.ratio).toSize();
        const ShapeMask mask(c.shape, c.transform, maskSize, c.ratio);
        const QImage before = patterned(c.layer);
        QImage layer = before;
        mask.clip(layer, c.origin);
        int inside = 0, edge = 0, outside = 0;
        for (int y = 0; y < c.layer.height(); ++y) {
            for (int x = 0; x < c.layer.width(); ++x) {
                // A layer may reach past the mask: one of 60 by 40 at (90, 60) ends at (150, 100).
                // Those pixels count as coverage 0 and must be cleared.
                const int coverage = mask.coverage(c.origin + QPoint(x, y));
                const QRgb was = before.pixel(x, y);
                const QRgb is = layer.pixel(x, y);
                if (coverage == 255) {
                    ++inside;
                    ASSERT_EQ(is, was) << x << "," << y;
                } else if (coverage == 0) {
                    ++outside;
                    ASSERT_EQ(is, 0u) << x << "," << y;
                } else {
                    ++edge;
                    // pixel() returns the stored premultiplied value, so the colours shrink along
                    // with alpha. A red of 200 at coverage 128 becomes about 100; the 1 allows for
                    // rounding.
                    ASSERT_NEAR(qAlpha(is), coverage, 1) << x << "," << y;
                    ASSERT_NEAR(qRed(is), qRed(was) * coverage / 255.0, 1) << x << "," << y;
                    ASSERT_NEAR(qBlue(is), qBlue(was) * coverage / 255.0, 1) << x << "," << y;
                }
            }
        }
        if (QByteArray(c.name) != "layer inside the mask") {
            EXPECT_GT(outside, 0);
        }
        // Makes sure the loop met such pixels, since the checks in a branch never entered prove
        // nothing.
        EXPECT_GT(inside, 0);
        EXPECT_GT(edge, 0);
    }
}

TEST(ShapeMaskTest, CoverageFollowsTheTransformedShape)
{
    const QTransform tilt = tilted(QPointF(60, 38));
    const ShapeMask mask(roundedBox(), tilt, QSize(240, 160), 2);
    // Goes from logical units to mask pixels: tilt first, then the ratio of 2. The centre (60, 38)
    // does not move under the tilt and lands on (120, 76).
    const auto device = [&](QPointF logical) { return (tilt.map(logical) * 2).toPoint(); };
    EXPECT_EQ(mask.coverage(device(QPointF(60, 38))), 255) << "the centre";
    // The corner's circle has its centre at (28, 26) and radius 18. The point is about 22.6 away,
    // so it is inside the rectangle but outside the rounding.
    EXPECT_EQ(mask.coverage(device(QPointF(12, 10))), 0) << "cut off by the rounded corner";
    EXPECT_EQ(mask.coverage(device(QPointF(60, 5))), 0) << "above the box";
    EXPECT_EQ(mask.coverage(QPoint(500, 10)), 0) << "off the mask";

    const ShapeMask holed(ring(), QTransform(), QSize(120, 80), 1);
    EXPECT_EQ(holed.coverage(QPoint(60, 40)), 0) << "the hole";
    EXPECT_EQ(holed.coverage(QPoint(35, 40)), 255);
}

} // namespace
