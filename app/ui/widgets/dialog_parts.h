#pragma once

#include <QString>

class QLabel;
class QPushButton;

// Pieces the application's form dialogs share, in the palette of the moment.

// The small label over a field.
QLabel *dialogFieldLabel(const QString &text);
// Style sheet body for line and text fields: the input background, a
// rounded border, 13 px text.
QString dialogFieldStyle();
// A dialog's button: filled in the accent colour for the primary action,
// else plain text that highlights on hover. Never a default button, so
// Return stays with the focused field. An "&" in text is shown as written.
QPushButton *dialogButton(const QString &text, bool filled);
