#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The two comparisons the proposal review shows: a line diff of two texts
// and the nodes a new mind map adds to an old one. Pure functions.

enum class DiffLineKind { Same, Added, Removed };

// One line of a diff, without its line feed. The review draws same lines
// after two blanks, added ones after "+ " and removed ones after "− ".
struct DiffLine {
    DiffLineKind kind = DiffLineKind::Same;
    QString text;

    friend bool operator==(const DiffLine &, const DiffLine &) = default;
};

// Lines are split on "\n" ("\r\n" counts as "\n"); an empty text has none and
// a final line feed yields a last empty line. Up to 250000 line pairs the
// lines are aligned by a longest common subsequence (at a tie the removal is
// listed before the addition); above that the texts are compared as sets:
// the removed lines first, then every new line as added or same.
QList<DiffLine> computeLineDiff(const QString &oldText, const QString &newText);

// Ids of the nodes of the new map that the old map does not hold, depth
// first, a node before its children. A node matches by depth, title and link
// target, so a node that moved to another depth or changed its link counts
// as new. With a blank old text every node but the root is new.
QStringList diffMindMapNodes(const QString &oldMarkdown, const QString &newMarkdown);
