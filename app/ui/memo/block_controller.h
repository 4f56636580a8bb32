#pragma once

#include "app/data/notes/note_doc.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <functional>

// The caret or selected span of a block's text, in UTF-16 offsets: base is
// where the selection was started, extent where it ends (extent may be the
// smaller one). -1 in either means the block has no selection at all.
struct TextSelection {
    qsizetype base = -1;
    qsizetype extent = -1;

    static TextSelection collapsed(qsizetype offset) { return {offset, offset}; }
    bool isValid() const { return base >= 0 && extent >= 0; }
    qsizetype start() const { return std::min(base, extent); }
    qsizetype end() const { return std::max(base, extent); }

    friend bool operator==(const TextSelection &, const TextSelection &) = default;
};

// A stretch of a block's text drawn in one style: offsets into the text.
struct StyledRun {
    qsizetype start = 0;
    qsizetype length = 0;
    bool bold = false;
    bool tag = false;

    friend bool operator==(const StyledRun &, const StyledRun &) = default;
};

// Text, to-do, bullet and ordered blocks are edited in a text field; image
// and audio blocks have none.
bool isTextBlockKind(BlockKind kind);
// To-do, bullet and ordered items.
bool isListBlockKind(BlockKind kind);

// The bold ranges after the text went from before to after. The changed
// stretch is found as what lies between the longest common prefix p and the
// longest common suffix (which never overlaps p). An offset at or before p
// stays, one inside the old changed stretch moves to p, one after it moves by
// the change in length; all are clamped to the new text. Ranges that end up
// empty are dropped; the others keep their order and are never merged. So
// typing at the end of a range does not extend it, typing at its start or
// inside it does, and replacing a whole range removes it.
QList<BoldRange> shiftBoldRanges(const QList<BoldRange> &ranges, const QString &before, const QString &after);

// One flag per code unit of text, true inside a bold range (ranges are
// clamped to the text).
QList<bool> boldFlagsOf(const QString &text, const QList<BoldRange> &ranges);
// One flag per code unit of text, true inside a "#tag": "#" and the run of
// characters after it up to white space, "#", or , . ! ? (ASCII or
// full-width) or "、".
QList<bool> tagFlagsOf(const QString &text);
// text cut into maximal runs of equal (bold, tag) flags, in order; nothing
// for the empty text.
QList<StyledRun> styledRuns(const QString &text, const QList<BoldRange> &ranges);

// The editing state of one memo block: its text with the selection and the
// block's other fields, which the editor changes in place. Its bold ranges
// follow every change of the text (shiftBoldRanges), whoever makes it.
class BlockController {
public:
    explicit BlockController(const DocBlock &block = DocBlock{});
    Q_DISABLE_COPY_MOVE(BlockController)

    const QString &text() const { return m_text; }
    const TextSelection &selection() const { return m_selection; }
    const QList<BoldRange> &bold() const { return m_bold; }

    // Stores a new text and selection. When the text differs from the one
    // stored before, the bold ranges are shifted to it first. Then the
    // listener hears of it (even when nothing changed).
    void setValue(const QString &text, const TextSelection &selection);
    void setSelection(const TextSelection &selection) { setValue(m_text, selection); }

    QList<bool> boldFlags() const { return boldFlagsOf(m_text, m_bold); }
    QList<StyledRun> runs() const { return styledRuns(m_text, m_bold); }

    // The block as it stands.
    DocBlock toBlock() const;

    // The one listener told after every setValue: the block's text field,
    // which mirrors the value. An empty function removes it.
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    BlockKind kind = BlockKind::Text;
    bool checked = false;
    QString image;                // file name in the images folder; empty for none
    double imgWidth = 0.78;       // fraction of the editor's width
    double imgAspect = 4.0 / 3.0; // width / height
    QString audio;                // file name in the audio folder; empty for none
    qint64 audioMs = 0;

private:
    QString m_text;
    QString m_last; // the text before the latest change
    TextSelection m_selection;
    QList<BoldRange> m_bold;
    std::function<void()> m_listener;
};
