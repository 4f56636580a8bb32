/*
 * Draws the persona stage's soft lights and its pedestal from one frame's phase, tilt and colours.
 * Gradient discs and orbiting lights are rendered once into static caches and then copied, while
 * rings, arcs and particles are drawn directly at each call. No animation state is kept here: the
 * same frame and size give the same drawing. The painters leave their last pen and brush set on
 * the caller's painter.
 */
#include "app/ui/persona/persona_stage_painters.h"

#include "app/ui/theme/color_opacity.h"

#include <QHash>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

namespace {

constexpr double _pi = std::numbers::pi;

void softDisc(QPainter &painter, QPointF centre, double radius, const QColor &color)
{
    const QImage &picture = softDiscPicture(radius, color);
    // Half the picture's own width, not radius: the picture's radius was rounded, so radius could
    // put the disc off centre.
    const double half = picture.width() / 2.0;
    painter.drawImage(QPointF(centre.x() - half, centre.y() - half), picture);
}

void ring(QPainter &painter, QPointF centre, double rx, double ry, double width, const QColor &color)
{
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, rx, ry);
}

// An arc on the ellipse box from angle start sweeping sweep radians, angles
// growing clockwise on screen as the stage's phase does.
void arc(QPainter &painter, const QRectF &box, double start, double sweep)
{
    // QPainter counts sixteenths of a degree, counter-clockwise.
    constexpr double sixteenths = 16 * 180 / _pi;
    // Both angles are negated to turn clockwise. A sweep of 0.9 becomes -825 sixteenths, about 52
    // degrees clockwise from the start.
    painter.drawArc(box, int(std::lround(-start * sixteenths)), int(std::lround(-sweep * sixteenths)));
}

// An orbiting light's picture at a depth, in one of _lightSteps steps from
// the back (0) to the front: a halo under a core. Drawn as a picture, each
// light is a few rows to copy instead of two antialiased discs to fill.
constexpr int _lightSteps = 32;

// The returned reference points into the cache, and a later call may clear or regrow it, so draw
// it before asking for another light.
const QImage &lightPicture(int step, const QColor &color)
{
    static QHash<QPair<int, QRgb>, QImage> pictures;
    const QPair<int, QRgb> key(step, color.rgba());
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        // Room for four colours at all 32 steps, 128 pictures; after that everything is dropped
        // and made again on demand.
        if (pictures.size() >= 4 * _lightSteps)
            pictures.clear();
        const double depth = double(step) / (_lightSteps - 1);
        const double radius = 2.2 * depth + 2.2;
        // Wide enough for the halo plus about a pixel on each side for its soft edge. At the front
        // the radius is 4.4 and the halo 11.44, giving a side of 25.
        const int side = int(std::ceil(2 * 2.6 * radius)) + 2;
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF at(side / 2.0, side / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(color, 0.22 * depth + 0.12));
        painter.drawEllipse(at, 2.6 * radius, 2.6 * radius);
        painter.setBrush(withOpacity(color, std::min(1.0, 0.5 * depth + 0.45)));
        painter.drawEllipse(at, radius, radius);
        // The painter must let go of the picture before it is moved into the cache.
        painter.end();
        found = pictures.insert(key, std::move(picture));
    }
    return *found;
}

void orbitingLight(QPainter &painter, QPointF centre, double theta, double rx, double ry, const QColor &color)
{
    // Screen y grows downward, so the lowest point of the orbit (sine 1) is the front, with the
    // largest and strongest light, and the highest point is the back.
    const double depth = (std::sin(theta) + 1) / 2;
    const QImage &light = lightPicture(int(std::lround(depth * (_lightSteps - 1))), color);
    const QPointF at(centre.x() + rx * std::cos(theta), centre.y() + ry * std::sin(theta));
    painter.drawImage(at - QPointF(light.width() / 2.0, light.height() / 2.0), light);
}

} // namespace

const QImage &softDiscPicture(double radius, const QColor &color)
{
    static QHash<QPair<int, QRgb>, QImage> pictures;
    // At least 1, so that a tiny radius still gives a valid picture. Radii 114.6 and 115.2 share
    // the entry for 115.
    const QPair<int, QRgb> key(std::max(1, int(std::lround(radius))), color.rgba());
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        if (pictures.size() >= 32)
            pictures.clear();
        const int side = 2 * key.first;
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient gradient(QPointF(key.first, key.first), key.first);
        gradient.setColorAt(0, color);
        gradient.setColorAt(1, withOpacity(color, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QPointF(key.first, key.first), key.first, key.first);
        painter.end();
        found = pictures.insert(key, std::move(picture));
    }
    return *found;
}

void paintAmbientBackdrop(QPainter &painter, QSizeF size, const PersonaStageFrame &f)
{
    const double w = size.width();
    const double h = size.height();
    const double u = 0.8 * f.t;
    // Tilt moves this blob against the pointer and the next one with it, so at a tilt of 1 they
    // shift by -14 and +10 across, which gives a sense of depth.
    softDisc(painter,
             {0.24 * w + 26 * std::cos(f.t) - 14 * f.cx, 0.48 * h + 18 * std::sin(f.t) - 10 * f.cy}, 220,
             withOpacity(f.key, f.pick(0.16, 0.28)));
    softDisc(painter, {0.78 * w + 22 * std::sin(u) + 10 * f.cx, 0.22 * h + 16 * std::cos(u) + 8 * f.cy}, 190,
             withOpacity(f.secondary, f.pick(0.10, 0.16)));
    // Maps the tilt from -1 … 1 onto the full width and height: 0 is the middle, and 0.5 in a box
    // 800 wide lands at 600.
    if (f.hovering)
        softDisc(painter, {w * (0.5 * f.cx + 0.5), h * (0.5 * f.cy + 0.5)}, 240,
                 withOpacity(f.key, f.pick(0.09, 0.12)));
}

QPointF pedestalCentre(QSizeF size)
{
    return {size.width() / 2, size.height() - 46};
}

// The caller passes the centre here, whereas paintPedestalMotion derives it from size; both must
// name the same point or the arcs leave the outer ring.
void paintPedestalBase(QPainter &painter, QPointF c, const PersonaStageFrame &f)
{
    // The glow: a radial gradient squeezed into a 230 x 62 ellipse.
    painter.save();
    // Moving first makes the squeeze act around the centre; scaling first would shrink the
    // centre's own y as well.
    painter.translate(c);
    painter.scale(1, 62.0 / 230.0);
    softDisc(painter, {0, 0}, 115, withOpacity(f.key, f.pick(0.22, 0.38)));
    // Back to even scaling, so the rings keep one line width all round.
    painter.restore();

    ring(painter, c, 96, 26, 1.2, withOpacity(f.key, f.pick(0.26, 0.42)));
    ring(painter, c, 74, 19, 1.4, withOpacity(f.key, f.pick(0.36, 0.56)));
    ring(painter, c, 48, 12, 1.0, withOpacity(f.key, f.pick(0.22, 0.35)));
}

void paintPedestalMotion(QPainter &painter, QSizeF size, const PersonaStageFrame &f)
{
    const double h = size.height();
    const QPointF c = pedestalCentre(size);

    QPen arcPen(withOpacity(f.key, f.pick(0.65, 0.88)), 2.2);
    arcPen.setCapStyle(Qt::RoundCap);
    painter.setPen(arcPen);
    painter.setBrush(Qt::NoBrush);
    // The same ellipse as the outer ring, 96 by 26; change the two together.
    const QRectF outer(c.x() - 96, c.y() - 26, 192, 52);
    arc(painter, outer, f.t, 0.9);
    arc(painter, outer, f.t + _pi, 0.7);

    orbitingLight(painter, c, 1.5 * f.t, 108, 30, f.key);
    orbitingLight(painter, c, -1.1 * f.t + 2.1, 88, 24, f.secondary);

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        // Successive multiples have well spread fractions (0, 0.618, 0.236, 0.854), so the
        // particles start at scattered heights.
        const double golden = 1.6180339 * i;
        double whole = 0;
        // The particle's progress from 0 to 1. It gains exactly one over a loop, so the rise joins
        // up when the phase wraps.
        const double m = std::modf(f.t / (2 * _pi) + golden, &whole);
        // Stays within 94 of the centre sideways and climbs 72% of the height: with h 300 and m
        // 0.5 it is 108 above the pedestal's centre.
        const QPointF at(c.x() + 86 * std::sin(9.3 * golden) + 8 * std::sin(2 * _pi * m + golden), c.y() - 0.72 * h * m);
        // Zero at both ends of the rise, which hides the jump from the top back to the pedestal.
        const double opacity = std::sin(_pi * m) * f.pick(0.45, 0.65);
        painter.setBrush(withOpacity(i % 2 ? f.secondary : f.key, opacity));
        const double radius = 1.4 + 0.7 * (i % 3);
        painter.drawEllipse(at, radius, radius);
    }
}
