#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <optional>

// Syntax colouring of fenced code: one small scanner for every language, in
// which only the comment syntax and the keyword list depend on the language
// name. There is no grammar and no error: every text yields tokens.

enum class CodeKind { plain, keyword, string, comment, number, type };

// A stretch [start, end) of UTF-16 code units. The tokens of one text are in
// order, never overlap and cover the text without gaps.
struct CodeToken {
    qsizetype start = 0;
    qsizetype end = 0;
    CodeKind kind = CodeKind::plain;

    friend bool operator==(const CodeToken &, const CodeToken &) = default;
};

// Diagnostics print "CodeKind.keyword".
QDebug operator<<(QDebug debug, CodeKind kind);

// code cut into tokens; language is the fence's name, matched exactly
// (case-sensitive). Pure.
QList<CodeToken> tokenizeCode(const QString &code, const std::optional<QString> &language);
