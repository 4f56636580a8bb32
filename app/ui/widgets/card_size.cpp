/*
 * Works out a dialog card's size from the window, the card itself and a rule kept on the card as a
 * dynamic property. The factories fill in a rule, set() stores it and of() reads it back. sizeIn()
 * settles the width first, because the content's height may depend on it, and applies the room
 * inside the window margin last, so that limit wins over the others.
 */
#include "app/ui/widgets/card_size.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

constexpr char kProperty[] = "cardSize";

// value kept within least … most; least wins where the two cross.
int within(int value, int least, int most)
{
    return std::max(least, std::min(value, most));
}

} // namespace

CardSize CardSize::filling(QSize most, QSize least, QSize inset)
{
    CardSize rule;
    rule.m_width = Grows::WithWindow;
    rule.m_height = Grows::WithWindow;
    rule.m_most = most;
    rule.m_least = least.isValid() ? least : QSize(0, 0);
    rule.m_inset = inset;
    return rule;
}

CardSize CardSize::column(int mostWidth, double heightShare, int insetX)
{
    CardSize rule;
    rule.m_width = Grows::WithWindow;
    rule.m_height = Grows::WithContent;
    // The height has no cap of its own here; sizeIn() limits it by the share of the window's
    // height.
    rule.m_most = QSize(mostWidth, QWIDGETSIZE_MAX);
    rule.m_least = QSize(0, 0);
    rule.m_inset = QSize(insetX, windowMargin);
    rule.m_heightShare = heightShare;
    return rule;
}

CardSize CardSize::fitting()
{
    return CardSize();
}

CardSize &CardSize::measuredBy(std::function<int(int)> contentHeight)
{
    m_contentHeight = std::move(contentHeight);
    return *this;
}

QSize CardSize::sizeIn(QSize window, const QWidget &card) const
{
    // The card's own limits hold under any rule.
    const QSize least = m_least.isValid() ? m_least.expandedTo(card.minimumSize()) : card.minimumSize();
    const QSize most = m_most.isValid() ? m_most.boundedTo(card.maximumSize()) : card.maximumSize();
    // The least the card's controls can be drawn in (a card never grows past
    // its own maximum, whatever its content asks).
    const QSize floor = card.minimumSizeHint().expandedTo(QSize(0, 0)).boundedTo(most);
    // At least 1 on each axis, so a window smaller than its two margins still gives a valid size.
    const QSize room(std::max(1, window.width() - 2 * windowMargin), std::max(1, window.height() - 2 * windowMargin));

    const int wantedWidth =
        m_width == Grows::WithWindow ? window.width() - 2 * m_inset.width() : card.sizeHint().width();
    // With column(460) and a small card, a 1000 px window asks for 968 and gets 460; a 400 px
    // window gives 368.
    const int width = std::min(std::max(within(wantedWidth, least.width(), most.width()), floor.width()), room.width());

    int wantedHeight = window.height() - 2 * m_inset.height();
    if (m_height == Grows::WithContent) {
        wantedHeight = m_contentHeight        ? m_contentHeight(width)
                       : card.hasHeightForWidth() ? card.heightForWidth(width)
                                                  : card.sizeHint().height();
    }
    int height = std::max(within(wantedHeight, least.height(), most.height()), floor.height());
    // The share comes after the floor, so it may cut a card below its minimum size hint: 0.8 of a
    // 600 px window stops at 480.
    if (m_height == Grows::WithContent)
        height = std::min(height, std::max(1, int(window.height() * m_heightShare)));
    return {width, std::min(height, room.height())};
}

void CardSize::set(QWidget *card, const CardSize &rule)
{
    card->setProperty(kProperty, QVariant::fromValue(rule));
}

CardSize CardSize::of(const QWidget *card)
{
    const QVariant rule = card->property(kProperty);
    // A card without the property yields an invalid QVariant, which cannot convert.
    return rule.canConvert<CardSize>() ? rule.value<CardSize>() : fitting();
}
