#pragma once

#include <QFont>

class QColor;
class QWidget;

// base at a size in logical pixels (the sizes the interface is designed in).
QFont fontWithPixelSize(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal);

// Gives widget's own text that font and colour.
void styleText(QWidget *widget, const QColor &ink, int pixelSize, QFont::Weight weight = QFont::Normal);
