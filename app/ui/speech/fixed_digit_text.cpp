/*
 * Measures and draws a line of text in which each digit takes the width of the font's widest one,
 * so that a running clock does not shift.
 */
#include "app/ui/speech/fixed_digit_text.h"

#include <QPainter>

FixedDigitText::FixedDigitText(const QFont &font)
    : m_font(font)
    , m_metrics(font)
{
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        m_digitWidth = std::max(m_digitWidth, m_metrics.horizontalAdvance(QChar(digit)));
}

qreal FixedDigitText::width(const QString &text) const
{
    qreal width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? m_digitWidth : m_metrics.horizontalAdvance(c);
    return width;
}

void FixedDigitText::draw(QPainter &painter, const QRectF &rect, const QString &text) const
{
    painter.setFont(m_font);
    // Centres ascent plus descent in the rectangle: with 12 and 4 in a height of 36, the baseline
    // lies at 10 + 12 = 22.
    const qreal baseline = rect.top() + (rect.height() - m_metrics.ascent() - m_metrics.descent()) / 2 + m_metrics.ascent();
    qreal x = rect.left();
    for (const QChar c : text) {
        const qreal advance = m_metrics.horizontalAdvance(c);
        const qreal cell = c.isDigit() ? m_digitWidth : advance;
        // A narrower digit is centred in its cell: 6 wide in a cell of 8, it moves right by 1.
        // Other characters have no spare room and stay put.
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
        x += cell;
    }
}
