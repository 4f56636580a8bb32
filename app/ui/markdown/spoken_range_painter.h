#pragma once

#include "app/ui/speech/speech_follow.h"

#include <QPointF>

class InlineTextLayout;
class QPainter;

// Paints the read-aloud marks under a laid-out text: the sentence lightly
// tinted (when the range asks for it), the word more strongly. range is in
// the layout's displayed offsets; origin is the text's top-left.
// darkWordAlpha: the word tint's opacity in the dark theme.
void paintSpokenRange(QPainter &painter, const InlineTextLayout &layout, QPointF origin, const SpokenRange &range,
                      double darkWordAlpha);
