#pragma once

#include <QList>
#include <QString>
#include <random>

// Short random texts made of Markdown markers and the characters the
// dialect's patterns treat specially: the four line terminators, the white
// space that \s knows and U+0085 that it does not, CJK, a surrogate pair
// (kept whole) and lone surrogates. Deterministic for a given seed, so a
// failing input can be found again.
class RandomMarkdown {
public:
    explicit RandomMarkdown(unsigned seed)
        : m_engine(seed)
    {
    }

    // A text of 0 … maxLength pieces, each a marker, a letter or a special
    // character from pieces.
    QString text(const QList<QString> &pieces, int maxLength)
    {
        std::uniform_int_distribution<int> length(0, maxLength);
        std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
        QString out;
        for (int n = length(m_engine); n > 0; --n)
            out += pieces[pick(m_engine)];
        return out;
    }

    // Everything the inline and block patterns look at.
    static QList<QString> allPieces()
    {
        QList<QString> pieces;
        for (const char16_t *piece :
             {u"*",      u"**",     u"_",      u"`",      u"```", u"$",  u"$$",     u"~",      u"~~",     u"[",
              u"]",      u"(",      u")",      u"!",      u"{",   u"}",  u"|",      u"#",      u"-",      u"+",
              u":",      u">",      u".",      u",",      u"=",   u"%",  u"\\",     u"x",      u"X",      u"a",
              u"0",      u"7",      u"99",     u" ",      u" ",   u"\t", u"\n",     u"\r",     u"\u2028", u"\u2029",
              u"\u0085", u"\u00A0", u"\u3000", u"\uFEFF", u"中",  u"😀",  u"video=", u"width=", u"align="})
            pieces.append(QString::fromUtf16(piece));
        // Lone halves of a surrogate pair and NUL, which literals cannot hold.
        pieces.append(QString(QChar(0xD83D)));
        pieces.append(QString(QChar(0xDE00)));
        pieces.append(QString(QChar(0)));
        return pieces;
    }

private:
    std::mt19937 m_engine;
};
