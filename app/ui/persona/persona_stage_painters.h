#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class QPainter;

// What the persona stage's two animated painters draw from: the phase of the
// 12-second loop in radians, the current tilt, the pointer and the colours.
struct PersonaStageFrame {
    double t = 0;       // 0 … 2π
    double cx = 0;      // current tilt, -1 … 1
    double cy = 0;
    bool hovering = false;
    QColor key;         // the persona's foreground colour (F)
    QColor secondary;   // the palette's link colour (S)
    bool light = false; // the light theme

    // The light or the dark value of an opacity.
    double pick(double lightValue, double darkValue) const { return light ? lightValue : darkValue; }
};

// A disc of radius (rounded to whole pixels) fading from color at its centre
// to transparent at its rim, made once per radius and colour and kept:
// copying it costs far less than filling its gradient.
const QImage &softDiscPicture(double radius, const QColor &color);

// The drifting backdrop behind the whole stage box: two soft blobs that
// circle slowly and a spotlight that follows the pointer while it hovers.
void paintAmbientBackdrop(QPainter &painter, QSizeF size, const PersonaStageFrame &frame);

// The glowing pedestal under the figure, centred 46 above the bottom of an
// area of size, in two parts: what stands still (the glow and the three
// rings, the same in every frame) and what moves (two sweeping arcs, two
// orbiting lights and twelve rising particles).
QPointF pedestalCentre(QSizeF size);
void paintPedestalBase(QPainter &painter, QPointF centre, const PersonaStageFrame &frame);
void paintPedestalMotion(QPainter &painter, QSizeF size, const PersonaStageFrame &frame);
// The room around the centre that the still part covers.
inline constexpr double kPedestalBaseHalfWidth = 118;
inline constexpr double kPedestalBaseHalfHeight = 34;
