#pragma once

#include <QFont>
#include <QString>

class QColor;
class QWidget;

// base at a size in logical pixels (the sizes the interface is designed in).
QFont fontWithPixelSize(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal);

// Gives widget's own text that font and colour.
void styleText(QWidget *widget, const QColor &ink, int pixelSize, QFont::Weight weight = QFont::Normal);

// text for a button or menu item that has no shortcut letter: every "&" is
// doubled, so "Save & Close" shows its "&" instead of underlining the space
// after it (and Alt+Space does not press it).
QString withoutMnemonic(const QString &text);
