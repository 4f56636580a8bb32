/*
 * Cuts the text into maximal runs of ASCII letters and apostrophes in one left-to-right walk and
 * offers each run that qualifies as a word to the caller's function. The result is built lazily:
 * nothing is copied until the first replacement, and from then on each replacement first appends
 * the untouched text since the one before.
 */
#include "app/engine/text/letter_words.h"

#include "app/common/char_classes.h"

namespace LetterWords {

namespace {

bool _inRun(QChar c)
{
    return isAsciiLetter(c) || c == u'\'';
}

// Whether the run [start, end) (letters and apostrophes, first a letter) is
// a word of the given kind.
bool _isWord(QStringView run, Apostrophes apostrophes)
{
    if (apostrophes == Apostrophes::Anywhere)
        return true;
    if (run.back() == u'\'')
        return false;
    for (qsizetype i = 1; i < run.size(); ++i) {
        if (run[i] == u'\'' && run[i - 1] == u'\'')
            return false;
    }
    return true;
}

} // namespace

QString rewrite(const QString &text, Apostrophes apostrophes, const Rewrite &rewrite, QChar notAfter)
{
    const QStringView view(text);
    const qsizetype size = view.size();
    QString result;
    bool changed = false;
    qsizetype copiedUpTo = 0;
    qsizetype i = 0;
    while (i < size) {
        if (!_inRun(view[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < size && _inRun(view[i]))
            ++i;
        const QStringView run = view.sliced(start, i - start);
        // A rejected run is skipped whole, because i already stands past its end; no shorter word
        // is looked for inside it.
        if (!isAsciiLetter(run.front()) || !_isWord(run, apostrophes))
            continue;
        if (!notAfter.isNull() && start > 0 && view[start - 1] == notAfter)
            continue;
        std::optional<QString> replacement = rewrite(run, start, i);
        if (!replacement)
            continue;
        if (!changed) {
            changed = true;
            result.reserve(size + size / 8);
        }
        result += view.sliced(copiedUpTo, start - copiedUpTo);
        result += *replacement;
        // Words that are kept leave this position alone, so they are copied together with the text
        // around them.
        copiedUpTo = i;
    }
    if (!changed)
        return text;
    result += view.sliced(copiedUpTo);
    return result;
}

} // namespace LetterWords
