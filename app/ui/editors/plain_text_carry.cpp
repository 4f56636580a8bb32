/*
 * Replaces an editor's whole text while keeping its selection and scroll position. What depends on
 * the old text is measured and mapped first; only then is the text replaced and the view restored
 * from those values.
 */
#include "app/ui/editors/plain_text_carry.h"

#include "app/ui/editors/text_carry.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>
#include <optional>

void carryPlainText(QPlainTextEdit &edit, const QString &after, const TextCarry &carry)
{
    const QTextCursor cursor = edit.textCursor();
    const int anchor = int(carry.map(cursor.anchor()));
    const int position = int(carry.map(cursor.position()));
    const int caretTop = edit.cursorRect().top();
    const bool caretInView = caretTop >= 0 && caretTop < edit.viewport()->height();
    const int top = int(carry.map(edit.cursorForPosition(QPoint(0, 0)).position()));

    // Through a cursor, so the edit's undo history keeps the change.
    QTextCursor all(edit.document());
    all.select(QTextCursor::Document);
    all.insertText(after);
    QTextCursor moved(edit.document());
    // The anchor is set first and the position second, which keeps the selection's direction; both
    // are capped at the new text's end.
    moved.setPosition(std::min(anchor, int(after.size())));
    moved.setPosition(std::min(position, int(after.size())), QTextCursor::KeepAnchor);
    edit.setTextCursor(moved);

    QScrollBar *bar = edit.verticalScrollBar();
    if (caretInView) {
        // The bar counts lines.
        const double lines = (edit.cursorRect().top() - caretTop) / double(edit.fontMetrics().lineSpacing());
        bar->setValue(bar->value() + int(std::lround(lines)));
        return;
    }
    QTextCursor first(edit.document());
    first.setPosition(std::min(top, int(after.size())));
    bar->setValue(first.block().firstLineNumber());
}
