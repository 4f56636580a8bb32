#pragma once

#include <QFlags>
#include <QList>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <functional>

// An ECMAScript regular expression (non-Unicode mode, look-behind included)
// run on QRegularExpression. The pattern is rewritten once, at construction,
// where PCRE2 means something else:
// - \s and \S (also inside [...]) use the ECMAScript white space:
//   U+0009-U+000D, U+0020, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029,
//   U+202F, U+205F, U+3000, U+FEFF;
// - "." matches anything but a line terminator (\n, \r, U+2028, U+2029);
// - "$" matches only at the very end ("^" only at the very start) unless
//   Multiline is set, and then also next to any of the four line terminators;
// - \v is U+000B, \uXXXX is a code unit, \0 is NUL, legacy octal escapes and
//   identity escapes such as \e, \p, \z or \Q stand for the plain letter;
// - a back-reference to a group that did not take part matches empty;
// - [] never matches and [^] matches any character.
// \d, \w and \b stay ASCII-only (no Unicode properties).
//
// Known differences that remain: look-behind must have a bounded length
// (PCRE2 rejects the pattern otherwise), and a surrogate pair counts as one
// character for "." and for quantifiers, where ECMAScript sees two code units.
// Offsets in matches are UTF-16 code units, as everywhere in QString. A lone
// surrogate in the subject matches as U+FFFD (offsets unchanged).
//
// The object is immutable after construction and may be shared between
// threads; keep one per pattern (a function-local static, say) so each
// pattern is compiled once.
class EcmaRegex {
public:
    enum class Option {
        None = 0x0,
        CaseInsensitive = 0x1,
        Multiline = 0x2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit EcmaRegex(const QString &pattern, Options options = Option::None);

    bool isValid() const { return m_error.isEmpty(); }
    // Why the pattern was refused; empty when it is valid.
    const QString &errorMessage() const { return m_error; }

    const QString &pattern() const { return m_pattern; }
    Options options() const { return m_options; }
    // The PCRE2 pattern actually compiled (for diagnostics).
    QString translatedPattern() const { return m_regex.pattern(); }
    // Number of capturing groups; -1 for an invalid pattern.
    int captureCount() const;

    // The first match starting at or after offset. An invalid pattern never
    // matches. Look-behind sees the text before offset.
    QRegularExpressionMatch match(const QString &subject, qsizetype offset = 0) const;
    // A match that must start exactly at offset (ECMAScript's sticky flag).
    QRegularExpressionMatch matchAt(const QString &subject, qsizetype offset) const;
    bool contains(const QString &subject) const;

    // All non-overlapping matches from left to right. After an empty match the
    // search resumes one character further on, as ECMAScript's global flag does.
    QList<QRegularExpressionMatch> globalMatch(const QString &subject) const;

    using Replacer = std::function<QString(const QRegularExpressionMatch &)>;
    // subject with every match of globalMatch replaced by replacer's answer for it.
    QString replaceAll(const QString &subject, const Replacer &replacer) const;

    // Calls visit with each match of globalMatch, in order, without keeping
    // them all: a long text has as many matches as words.
    void forEachMatch(const QString &subject, const std::function<void(QRegularExpressionMatch &&)> &visit) const;

private:
    QRegularExpressionMatch run(const QString &subject, qsizetype offset,
                                QRegularExpression::MatchOptions options) const;

    QString m_pattern;
    Options m_options;
    QRegularExpression m_regex;
    QString m_error;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EcmaRegex::Options)
