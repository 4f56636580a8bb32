#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

// Widths of text in one font, summed from the widths of its characters, each
// character measured once. Only characters that keep their width whatever
// stands beside them are summed (Latin, Greek, Cyrillic, CJK, kana, Hangul,
// their punctuation and full-width forms); a text holding any other
// character (combining marks, scripts that join or reorder, emoji) is shaped
// as a whole.
class CharWidthTable {
public:
    explicit CharWidthTable(const QFont &font);

    // The width of text on one line, in pixels.
    qreal width(const QString &text) const;
    // As width(), but once the sum passes limit it stops and returns what it
    // has: enough to tell that text does not fit, without measuring the rest.
    qreal widthUpTo(const QString &text, qreal limit) const;
    // Measures text as a whole: kerning and shaping included.
    qreal shapedWidth(const QString &text) const { return m_metrics.horizontalAdvance(text); }

private:
    static bool _standsAlone(char16_t c);
    float _charWidth(char16_t c) const;

    QFontMetricsF m_metrics;
    // Measured widths by code unit in pages of 256; negative = not yet.
    mutable std::array<std::unique_ptr<std::array<float, 256>>, 256> m_pages;
};

// Where the parts of a note list row go, for rows of any content: the
// height of a row and the places of its tag chips follow from a handful of
// fixed line heights and from text widths, so laying out thousands of rows
// shapes no text. Coordinates are logical pixels.
class NoteRowMetrics {
public:
    static constexpr int padLeft = 16;
    static constexpr int padRight = 14;
    static constexpr int padTop = 11;
    static constexpr int padBottom = 11;
    static constexpr int titleLine = 20;
    static constexpr int excerptGap = 3;
    static constexpr int excerptLine = 18;
    static constexpr int tagGap = 7;
    static constexpr int chipHeight = 18;
    static constexpr int chipSpacing = 4;
    static constexpr int chipPadding = 6;
    static constexpr int projectGap = 6;
    static constexpr int projectLine = 16;

    // base is the list's font; the row's fonts are sizes of it.
    explicit NoteRowMetrics(const QFont &base);

    const QFont &base() const { return m_base; }
    QFont titleFont() const;
    QFont excerptFont() const;
    QFont tagFont() const;
    QFont dateFont() const;
    QFont projectFont() const;

    // The height of a row of rowWidth showing these parts (an empty excerpt
    // or tag list, or no Space line, leaves its part out).
    int rowHeight(const QString &excerpt, const QStringList &tags, bool hasProjectLine, int rowWidth) const;
    // The width the row's content gets in a row of rowWidth.
    static int contentWidth(int rowWidth);

    // 1 when the excerpt fits on one line of width, else 2 (it is cut after
    // the second); 0 for an empty excerpt.
    int excerptLineCount(const QString &excerpt, int width) const;
    // The tag chips flowing left to right in rows within width, from (0, 0).
    QList<QRect> chipRects(const QStringList &tags, int width) const;

private:
    QFont m_base;
    CharWidthTable m_excerptWidths;
    CharWidthTable m_tagWidths;
};
