#pragma once

#include "app/common/char_classes.h"

#include <QChar>
#include <QStringView>
#include <optional>

// The line patterns of the Markdown dialect, each written out as a scanner
// that gives exactly what the ECMAScript pattern named beside it gives
// (non-Unicode mode, case-sensitive, "^" and "$" anchoring the whole
// subject). They run once per line of every parsed document, where a regex
// engine's per-call cost dominated. Results are views into the subject.
//
// ECMAScript's \s is the white space of trimText without U+0085; "." stops
// at the four line terminators "\n", "\r", U+2028 and U+2029; \d and \b are
// ASCII-only.

// What "." does not match.
inline bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// ^(-{3,}|\*{3,}|_{3,})$
bool isRuleLine(QStringView line);

// ^(#{1,6})\s+(.*)$ — level is the length of group 1, text group 2.
struct MdHeadingLine {
    int level = 1;
    QStringView text;
};
std::optional<MdHeadingLine> matchHeadingLine(QStringView line);

// ^!\[[^\]]*\]\(([^)]+)\)(?:\s*\{([^}]*)\})?$ — source is group 1,
// attributes group 2 (absent when the optional block did not take part).
struct MdImageLine {
    QStringView source;
    std::optional<QStringView> attributes;
};
std::optional<MdImageLine> matchImageLine(QStringView line);

// ^>\s? — the length of the match, 0 when there is none.
qsizetype quoteMarkerLength(QStringView line);

// ^:?-+:?$
bool isSeparatorCell(QStringView cell);

// ^[-*+]\s+\[([ xX])\]\s?(.*)$ — box is group 1, text group 2.
struct MdTodoLine {
    QChar box;
    QStringView text;
};
std::optional<MdTodoLine> matchTodoLine(QStringView line);

// ^[-*+]\s+(.*)$ — group 1.
std::optional<QStringView> matchBulletLine(QStringView line);

// ^(\d+)[.)]\s+(.*)$ — digits is group 1, text group 2.
struct MdOrderedLine {
    QStringView digits;
    QStringView text;
};
std::optional<MdOrderedLine> matchOrderedLine(QStringView line);

// The openings that end a paragraph: ^#{1,6}\s, ^[-*+]\s and ^\d+[.)]\s.
bool startsHeadingMarker(QStringView line);
bool startsBulletMarker(QStringView line);
bool startsOrderedMarker(QStringView line);

// The start of the first match of \s+, or -1.
qsizetype indexOfPatternSpace(QStringView text);

// Calls visit with each part between the matches of [\s,]+, in order, as a
// split on that pattern gives them (empty parts included).
template <typename Visit>
void forEachAttributePart(QStringView text, Visit visit)
{
    const auto separates = [](QChar c) { return c == u',' || isPatternSpace(c); };
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!separates(text[i])) {
            ++i;
            continue;
        }
        visit(text.sliced(from, i - from));
        while (i < text.size() && separates(text[i]))
            ++i;
        from = i;
    }
    visit(text.sliced(from));
}

// Group 1 of the first match of \bvideo=([A-Za-z0-9._-]+).
std::optional<QStringView> findVideoAttribute(QStringView text);
