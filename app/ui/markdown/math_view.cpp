/*
 * Shows one formula as its typeset picture or, without one, as its TeX body in a monospace font.
 * The constructor splits off the tag and asks the typesetter at once; refresh() asks again while
 * the state is pending. size() and paint() work out the formula's box the same way, so a change to
 * one must be made in the other.
 */
#include "app/ui/markdown/math_view.h"

#include "app/data/markdown/math_tag.h"
#include "app/ui/markdown/inline_spans.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double tagGap = 18;

} // namespace

MathView::MathView(const QString &tex, double fontSize, QColor color, bool display, QColor fallbackColor)
    : m_fontSize(fontSize)
    , m_color(color)
    , m_display(display)
    , m_fallbackColor(fallbackColor)
{
    const MathTag split = stripMathTag(tex);
    // The body goes to the typesetter without its tag; an inline formula does not show the tag at
    // all.
    m_body = split.body;
    if (display)
        m_tag = split.tag;
    refresh();
}

bool MathView::refresh()
{
    // Ready and failed are final, so the typesetter is asked no more after either.
    if (m_state != MathTypesetter::State::pending)
        return false;
    const MathTypesetter::Result result = MathTypesetter::instance().lookup(m_body, m_display);
    if (result.state == m_state)
        return false;
    m_state = result.state;
    m_picture = result.picture;
    return true;
}

QFont MathView::_fallbackFont() const
{
    return monoFont(m_fontSize);
}

QSizeF MathView::size() const
{
    QSizeF formula;
    if (m_picture) {
        formula = m_picture->size(m_fontSize);
    } else {
        const QFontMetricsF metrics(_fallbackFont());
        formula = QSizeF(metrics.horizontalAdvance(m_body), m_fontSize * 1.5);
    }
    if (!m_tag)
        return formula;
    QFont tagFont = lookFont(m_fontSize - 1, 400);
    const double tagWidth = QFontMetricsF(tagFont).horizontalAdvance(u'(' + *m_tag + u')');
    // At font size 16, a picture 100 by 20 with a label 30 wide gives 148 by 24.
    return {formula.width() + tagGap + tagWidth, std::max(formula.height(), m_fontSize * 1.5)};
}

void MathView::paint(QPainter &painter, const QRectF &rect) const
{
    QSizeF formula;
    if (m_picture)
        formula = m_picture->size(m_fontSize);
    else
        formula = QSizeF(QFontMetricsF(_fallbackFont()).horizontalAdvance(m_body), m_fontSize * 1.5);
    // The formula sits at the left, centred vertically in rect; the label then takes the width
    // left over after the gap.
    const QRectF formulaRect(rect.left(), rect.center().y() - formula.height() / 2, formula.width(), formula.height());
    painter.save();
    if (m_picture) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_picture->paint(painter, formulaRect, m_color);
    } else {
        painter.setFont(_fallbackFont());
        painter.setPen(m_fallbackColor);
        painter.drawText(formulaRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_body);
    }
    if (m_tag) {
        painter.setFont(lookFont(m_fontSize - 1, 400));
        painter.setPen(m_fallbackColor);
        const QRectF tagRect(formulaRect.right() + tagGap, rect.top(), rect.right() - formulaRect.right() - tagGap,
                             rect.height());
        painter.drawText(tagRect, Qt::AlignLeft | Qt::AlignVCenter, u'(' + *m_tag + u')');
    }
    painter.restore();
}
