#pragma once

#include <QString>

class QPlainTextEdit;
class TextCarry;

// Puts after, a newer version of the text edit shows (as carry compares
// them), into edit the way the user expects to find it: the selection stays
// with the text it was in (TextCarry), the caret's line stays at the same
// height of the view when it was in view, else the top line shown stays on
// top. Emits the edit's usual change signals; the caller tells them from
// typing.
void carryPlainText(QPlainTextEdit &edit, const QString &after, const TextCarry &carry);
