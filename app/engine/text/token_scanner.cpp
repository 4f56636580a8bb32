/*
 * Cuts one token at a time and keeps no state: a caller walks a text by passing the end of one
 * token as the from of the next call. The first character that is not white space picks the kind
 * of token.
 */
#include "app/engine/text/token_scanner.h"

#include "app/common/char_classes.h"

namespace TokenScanner {

namespace {

constexpr char16_t kSpellOpen = 0xE000;
constexpr char16_t kSpellClose = 0xE001;

// The end of the run of characters that pass test, from start on.
template<typename Test>
qsizetype _runEnd(QStringView text, qsizetype start, Test test)
{
    while (start < text.size() && test(text[start]))
        ++start;
    return start;
}

} // namespace

std::optional<Range> next(QStringView text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && isPatternSpace(text[i]))
        ++i;
    if (i >= text.size())
        return std::nullopt;

    const QChar c = text[i];
    if (isCjkIdeograph(c))
        return Range{i, _runEnd(text, i, isCjkIdeograph)};
    if (isAsciiDigit(c))
        return Range{i, _runEnd(text, i, isAsciiDigit)};
    if (isAsciiLetter(c)) {
        qsizetype end = _runEnd(text, i, isAsciiLetter);
        // Each apostrophe joins the letters after it, if any.
        while (end + 1 < text.size() && text[end] == u'\'' && isAsciiLetter(text[end + 1]))
            end = _runEnd(text, end + 1, isAsciiLetter);
        // For "don't'" the letters end at 3, the apostrophe joins the t and end becomes 5; the
        // last apostrophe is left for the next call.
        return Range{i, end};
    }
    if (c == kSpellOpen) {
        const qsizetype letters = _runEnd(text, i + 1, isAsciiLetter);
        // Without a letter and a closing mark the opening mark falls through and becomes a token
        // of its own.
        if (letters > i + 1 && letters < text.size() && text[letters] == kSpellClose)
            return Range{i, letters + 1};
    }
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    return Range{i, i + (pair ? 2 : 1)};
}

} // namespace TokenScanner
