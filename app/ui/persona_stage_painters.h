#pragma once

#include <QColor>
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

// The drifting backdrop behind the whole stage box: two soft blobs that
// circle slowly and a spotlight that follows the pointer while it hovers.
void paintAmbientBackdrop(QPainter &painter, QSizeF size, const PersonaStageFrame &frame);

// The glowing pedestal under the figure (centred 46 above the bottom of
// size): a glow, three rings, two sweeping arcs, two orbiting lights and
// twelve rising particles.
void paintHologramPedestal(QPainter &painter, QSizeF size, const PersonaStageFrame &frame);
