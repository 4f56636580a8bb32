#pragma once

#include <QList>
#include <QString>

// Carries positions in a text (a caret, the ends of a selection) over to a
// newer version of that text, so that what the user was typing stays where
// the user left it when the editor takes in a version stored elsewhere.
//
// The two versions are compared (lines first, then the characters of the
// lines that differ) into runs of unchanged text and the changed spans
// between them. A position keeps to the character before it: after an
// unchanged character it stays right after that same character, wherever
// the character went; after a character of a changed span it goes to the
// end of that span's new text; the start of the text stays at the start.
// So text inserted elsewhere, before or after the caret, never splits what
// the user typed from what the user types next.
//
//     const TextCarry carry(shownBefore, stored);
//     cursor.setPosition(carry.map(anchor));
//     cursor.setPosition(carry.map(position), QTextCursor::KeepAnchor);
//
// Offsets count UTF-16 code units. The comparison gives up on very
// different texts and then treats everything between their common start
// and common end as one changed span.
class TextCarry {
public:
    TextCarry(const QString &before, const QString &after);

    // Where offset (0 … length of before) lies in after.
    qsizetype map(qsizetype offset) const;

    // A run of unchanged text: length code units at before and at after.
    struct Run {
        qsizetype before = 0;
        qsizetype after = 0;
        qsizetype length = 0;
        bool operator==(const Run &) const = default;
    };
    // The unchanged runs, in order.
    const QList<Run> &runs() const { return m_runs; }

private:
    QList<Run> m_runs;
    qsizetype m_beforeLength = 0;
    qsizetype m_afterLength = 0;
};
