#include "app/ui/editors/caret_height.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

std::optional<int> caretHeight(const QTextEdit &field, const QScrollArea &area)
{
    if (!field.isVisible())
        return std::nullopt;
    const int y = field.viewport()->mapTo(area.viewport(), field.cursorRect().topLeft()).y();
    if (y < 0 || y > area.viewport()->height())
        return std::nullopt;
    return y;
}

void keepCaretHeight(const QTextEdit &field, QScrollArea &area, int before)
{
    // A field fits its height to its text, then the area resizes what it
    // scrolls: a few rounds of layout.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (const std::optional<int> after = caretHeight(field, area)) {
        QScrollBar *bar = area.verticalScrollBar();
        bar->setValue(bar->value() + *after - before);
    }
}
