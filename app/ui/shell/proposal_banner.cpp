/*
 * Paints a one-line clickable strip and reports a click through the callback given at
 * construction. setCount stores the number and schedules a repaint; paintEvent then asks text()
 * for the wording, so no text is cached between paints. The places are worked out from the right:
 * _tile insets the widget, reviewRect measures the word at its right end, and the message gets
 * what is left.
 */
#include "app/ui/shell/proposal_banner.h"

#include "app/common/tr.h"
#include "app/ui/home/note_list_rules.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

ProposalBanner::ProposalBanner(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(34);
}

void ProposalBanner::setCount(int count)
{
    m_count = count;
    update();
}

QString ProposalBanner::text() const
{
    return NoteListRules::proposalBannerText(m_count);
}

QString ProposalBanner::reviewText()
{
    return trPair(QStringLiteral("查看"), QStringLiteral("Review"));
}

QFont ProposalBanner::_textFont() const
{
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

QFont ProposalBanner::reviewFont() const
{
    QFont font = _textFont();
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF ProposalBanner::_tile() const
{
    return QRectF(rect()).adjusted(12, 3, -12, -3);
}

QRectF ProposalBanner::reviewRect() const
{
    const QRectF tile = _tile();
    const qreal width = std::ceil(QFontMetricsF(reviewFont()).horizontalAdvance(reviewText()));
    return {tile.right() - 10 - width, tile.top(), width, tile.height()};
}

void ProposalBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = _tile();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Pal::accentTint());
    painter.drawRoundedRect(tile, 8, 8);
    LineGlyph::paint(painter, QRectF(tile.left() + 10, tile.center().y() - 7, 14, 14), LineGlyphKind::Sparkle,
                     Pal::accentText());
    const QRectF review = reviewRect();
    // The text starts 32 px in: 10 of padding, the 14 px glyph and 8 of gap. Taking off 40 leaves
    // another 8 px before the review box, so in a tile 300 wide with a 36 px word the message gets
    // 300 - 10 - 36 - 40 = 214 px before it is elided.
    const QRectF textRect(tile.left() + 32, tile.top(), review.left() - tile.left() - 40, tile.height());
    painter.setFont(_textFont());
    painter.setPen(Pal::accentText());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    painter.setFont(reviewFont());
    painter.drawText(review, Qt::AlignRight | Qt::AlignVCenter, reviewText());
}

void ProposalBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}
