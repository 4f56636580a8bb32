#pragma once

#include <QList>
#include <QString>
#include <optional>

// One run of a Markdown text with at most one kind of inline markup: "$tex$",
// "**bold**", "*italic*", "`code`", "[text](target)" or "~~strike~~". Markup
// never nests, so at most one flag is set (or only link).
struct InlineRun {
    QString text{};      // without the markup characters
    qsizetype start = 0; // UTF-16 offset in the source of text's first character
    bool bold = false;
    bool italic = false;
    bool code = false;
    std::optional<QString> link{}; // target of a link's text
    bool math = false;             // a TeX formula, trimmed
    bool strike = false;

    bool isPlain() const { return !bold && !italic && !code && !link && !math && !strike; }

    friend bool operator==(const InlineRun &, const InlineRun &) = default;
};

// text cut into runs from left to right; empty for an empty text. In plain
// runs "\$" becomes "$", so offsets inside a plain run are exact only up to
// its first escaped dollar.
QList<InlineRun> parseInline(const QString &text);
