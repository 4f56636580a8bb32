#pragma once

#include <optional>

class QScrollArea;
class QTextEdit;

// The height at which the caret of field shows in the view of area, the
// area that scrolls it, from the view's top; none when the field is hidden
// or the caret out of view.
std::optional<int> caretHeight(const QTextEdit &field, const QScrollArea &area);
// After the text around the caret changed: lets the layouts settle, then
// scrolls area so that the caret of field shows at height before again.
void keepCaretHeight(const QTextEdit &field, QScrollArea &area, int before);
