#include "app/ui/shell/note_row_metrics.h"

#include "app/ui/theme/ui_text.h"

#include <cmath>
#include <limits>

namespace {

// Within this distance of the line's end a summed width may round the other
// way than the shaped text (kerning, hinting): such a text is measured whole.
qreal _doubtMargin(int width)
{
    return 2.0 + width * 0.02;
}

} // namespace

CharWidthTable::CharWidthTable(const QFont &font)
    : m_metrics(font)
{
}

bool CharWidthTable::_standsAlone(char16_t c)
{
    if (c < 0x0300)
        return c >= 0x20; // Latin and its symbols; control characters are shaped
    if (c >= 0x0370 && c < 0x0530)
        return c < 0x0483 || c > 0x0489; // Greek and Cyrillic, without combining marks
    if (c >= 0x2000 && c < 0x2070)
        return c >= 0x2010 && c < 0x2028; // dashes, quotes, dots
    if (c >= 0x2E80 && c < 0xA000)
        return c < 0x302A || c > 0x302F; // CJK, kana, punctuation, without tone marks
    if (c >= 0xAC00 && c < 0xD7A4)
        return true; // Hangul syllables
    if (c >= 0xF900 && c < 0xFB00)
        return true;                  // CJK compatibility ideographs
    return c >= 0xFF01 && c < 0xFFEF; // full-width and half-width forms
}

float CharWidthTable::_charWidth(char16_t c) const
{
    std::unique_ptr<std::array<float, 256>> &page = m_pages[c >> 8];
    if (!page) {
        page = std::make_unique<std::array<float, 256>>();
        page->fill(-1.0f);
    }
    float &width = (*page)[c & 0xFF];
    if (width < 0)
        width = float(m_metrics.horizontalAdvance(QChar(c)));
    return width;
}

qreal CharWidthTable::width(const QString &text) const
{
    return widthUpTo(text, std::numeric_limits<qreal>::infinity());
}

qreal CharWidthTable::widthUpTo(const QString &text, qreal limit) const
{
    qreal sum = 0;
    for (const QChar c : text) {
        if (!_standsAlone(c.unicode()))
            return shapedWidth(text);
        sum += _charWidth(c.unicode());
        if (sum > limit)
            break;
    }
    return sum;
}

NoteRowMetrics::NoteRowMetrics(const QFont &base)
    : m_base(base)
    , m_excerptWidths(excerptFont())
    , m_tagWidths(tagFont())
{
}

QFont NoteRowMetrics::titleFont() const
{
    return fontWithPixelSize(m_base, 14, QFont::Medium);
}

QFont NoteRowMetrics::excerptFont() const
{
    return fontWithPixelSize(m_base, 13);
}

QFont NoteRowMetrics::tagFont() const
{
    return fontWithPixelSize(m_base, 11);
}

QFont NoteRowMetrics::dateFont() const
{
    return fontWithPixelSize(m_base, 11);
}

QFont NoteRowMetrics::projectFont() const
{
    return fontWithPixelSize(m_base, 12);
}

int NoteRowMetrics::contentWidth(int rowWidth)
{
    return std::max(40, rowWidth - padLeft - padRight);
}

int NoteRowMetrics::rowHeight(const QString &excerpt, const QStringList &tags, bool hasProjectLine, int rowWidth) const
{
    const int width = contentWidth(rowWidth);
    int height = padTop + titleLine;
    if (const int lines = excerptLineCount(excerpt, width))
        height += excerptGap + lines * excerptLine;
    if (!tags.isEmpty())
        height += tagGap + chipRects(tags, width).last().bottom() + 1;
    if (hasProjectLine)
        height += projectGap + projectLine;
    return height + padBottom;
}

int NoteRowMetrics::excerptLineCount(const QString &excerpt, int width) const
{
    if (excerpt.isEmpty())
        return 0;
    // A long excerpt is known to need two lines once its start is too wide.
    const qreal margin = _doubtMargin(width);
    qreal needed = m_excerptWidths.widthUpTo(excerpt, width + margin);
    if (std::abs(needed - width) <= margin)
        needed = m_excerptWidths.shapedWidth(excerpt);
    return needed > width ? 2 : 1;
}

QList<QRect> NoteRowMetrics::chipRects(const QStringList &tags, int width) const
{
    QList<QRect> rects;
    rects.reserve(tags.size());
    int x = 0;
    int y = 0;
    for (const QString &tag : tags) {
        // Two spare pixels keep rounding from eliding a tag that fits.
        const int label = int(std::ceil(m_tagWidths.width(QLatin1Char('#') + tag)));
        const int chip = std::min(label + 2 * chipPadding + 2, width);
        if (x > 0 && x + chip > width) {
            x = 0;
            y += chipHeight + chipSpacing;
        }
        rects.append(QRect(x, y, chip, chipHeight));
        x += chip + chipSpacing;
    }
    return rects;
}
