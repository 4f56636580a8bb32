/*
 * Paints the cards and edges of an already computed mind-map layout and keeps no state between
 * calls. mindMapCardLook chooses colours and measures from depth and state; paintMindMapCard then
 * stacks shadow, body, title, link chip and badges in that order, so later parts lie over earlier
 * ones. The badge's text and rectangle come from public functions that the painting uses too, so a
 * caller asking for the rectangle gets the one that is drawn.
 */
#include "app/ui/mind_map/mind_map_card.h"

#include "app/common/tr.h"
#include "app/ui/mind_map/mind_map_font_measurer.h"
#include "app/ui/theme/pal.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal _badgeHeight = 18;
constexpr qreal _badgeReach = 11;
constexpr qreal _chipHeight = 20; // one 10.5 px line with 2 above and below
constexpr qreal _chipIcon = 11;

QColor _alpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// Shared by mindMapBadgeRect and the painting, so the measured width fits the text drawn.
QFont _badgeFont()
{
    return MindMapFontMeasurer::fontFor({10, 600, 1.0});
}

// A target that is present but empty counts as no link.
bool _hasLink(const MindMapNode &node)
{
    return node.linkTarget && !node.linkTarget->isEmpty();
}

// A small page with a folded corner, the chip's document icon.
void _paintDocIcon(QPainter &painter, QRectF box, const QColor &ink)
{
    // The 11 x 11 icon box becomes a page 7 wide and 10 high.
    const QRectF page = box.adjusted(2, 0.5, -2, -0.5);
    QPainterPath path;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - 2.5, page.top());
    path.lineTo(page.right(), page.top() + 2.5);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.drawLine(QPointF(page.left() + 1.5, page.center().y()), QPointF(page.right() - 1.5, page.center().y()));
}

// Draws the link chip at topLeft, as wide as its label needs but no wider than maxWidth once there
// is room for the icon and padding. On the root card it uses white, since that card is filled with
// the accent colour.
void _paintChip(QPainter &painter, const MindMapNode &node, QPointF topLeft, qreal maxWidth, bool onRoot)
{
    const QColor ink = onRoot ? QColor(Qt::white) : Pal::accentText();
    const QFont font = MindMapFontMeasurer::fontFor(mindMapChipStyle());
    const QFontMetricsF metrics(font);
    // Padding, icon, gap and padding take 6 + 11 + 4 + 6 = 27, so a maxWidth of 127 leaves 100 for
    // the label. The lower bound of 0 keeps a very narrow card from giving a negative width.
    const qreal labelRoom = std::max(0.0, maxWidth - 6 - _chipIcon - 4 - 6);
    const QString label = metrics.elidedText(mindMapChipLabel(node), Qt::ElideRight, labelRoom);
    const QRectF chip(topLeft, QSizeF(6 + _chipIcon + 4 + metrics.horizontalAdvance(label) + 6, _chipHeight));
    painter.setPen(Qt::NoPen);
    painter.setBrush(onRoot ? _alpha(Qt::white, 0.18) : Pal::accentTint());
    painter.drawRoundedRect(chip, 4, 4);
    _paintDocIcon(painter, QRectF(chip.left() + 6, chip.center().y() - _chipIcon / 2, _chipIcon, _chipIcon), ink);
    painter.setFont(font);
    painter.setPen(ink);
    // The rectangle runs on into the right padding, so a label that fills its room is not cut at
    // the edge.
    painter.drawText(QRectF(chip.left() + 6 + _chipIcon + 4, chip.top(), labelRoom + 6, chip.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
}

void _paintNewBadge(QPainter &painter, const QRectF &card)
{
    const QFont font = MindMapFontMeasurer::fontFor({9.5, 700, 1.0});
    const QFontMetricsF metrics(font);
    const QString label = trPair(u"新"_s, u"New"_s);
    const QSizeF size(metrics.horizontalAdvance(label) + 10, metrics.height() + 2);
    // The pill sticks out 6 to the right and 8 above. With the card's right at 200, its top at 50
    // and a pill 30 wide, it spans x 176 to 206 and starts at y 42.
    const QRectF pill(QPointF(card.right() + 6 - size.width(), card.top() - 8), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Pal::codeString());
    painter.drawRoundedRect(pill, 6, 6);
    painter.setFont(font);
    painter.setPen(Pal::page());
    painter.drawText(pill, Qt::AlignCenter, label);
}

void _paintCollapseBadge(QPainter &painter, const MindMapLayoutBox &box, bool collapsed)
{
    const QRectF badge = mindMapBadgeRect(box, collapsed);
    painter.setPen(QPen(collapsed ? Pal::accent() : Pal::border(), 1));
    painter.setBrush(collapsed ? Pal::accent() : Pal::cardAlt());
    // The half-pixel inset keeps the 1 px outline inside the badge rectangle, and the radius of 9
    // is half its height, which gives round ends.
    painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.setFont(_badgeFont());
    painter.setPen(collapsed ? QColor(Qt::white) : Pal::meta());
    painter.drawText(badge, Qt::AlignCenter, mindMapBadgeText(box.node, collapsed));
}

} // namespace

MindMapCardLook mindMapCardLook(int depth, bool highlighted, bool selected)
{
    MindMapCardLook look;
    // Root is tested first, so highlighting and selection do not change its look. The shorter
    // lists below leave radius, padding and shadow at the struct's defaults: 8, 11, 7 and none.
    if (depth == 0) {
        look = {Pal::accent(), Pal::accent(), 1.2, QColor(Qt::white), 10, 14, 9, true};
    } else if (highlighted) {
        look = {_alpha(Pal::codeString(), 0.14), Pal::codeString(), 1.6, Pal::textStrong()};
    } else if (selected) {
        look = {Pal::accentTint(), Pal::accent(), 1.5, Pal::textStrong()};
    } else if (depth == 1) {
        look = {Pal::card(), _alpha(Pal::accentText(), 0.45), 1.2, Pal::textStrong()};
    } else {
        look = {Pal::card(), Pal::border(), 1.0, Pal::text()};
    }
    return look;
}

QString mindMapBadgeText(const MindMapNode &node, bool collapsed)
{
    return collapsed ? QString::number(node.children.size()) : u"−"_s;
}

QRectF mindMapBadgeRect(const MindMapLayoutBox &box, bool collapsed)
{
    const QFontMetricsF metrics(_badgeFont());
    // Text up to 10 wide gives the minimum of 18; text 14 wide gives 22. The right end is fixed,
    // so a wider badge grows to the left: with the card's right at 200, an 18 wide badge spans 193
    // to 211.
    const qreal width = std::max(_badgeHeight, metrics.horizontalAdvance(mindMapBadgeText(box.node, collapsed)) + 8);
    const qreal right = box.rect.right() + _badgeReach;
    return {right - width, box.rect.center().y() - _badgeHeight / 2, width, _badgeHeight};
}

void paintMindMapCard(QPainter &painter, const MindMapLayoutBox &box, const MindMapCardState &state)
{
    const MindMapNode &node = box.node;
    const MindMapCardLook look = mindMapCardLook(node.depth, state.highlighted, state.selected);
    const QRectF card = box.rect;
    if (look.shadow) {
        // A soft shadow 3 below: a few widening, fading outlines.
        painter.setPen(Qt::NoPen);
        // Each ring is filled at an opacity of 0.03, and the rings overlap. Close to the card all
        // six add up to about 0.17, while the outermost pixel has just one, which makes the fade.
        for (int ring = 6; ring >= 1; --ring) {
            painter.setBrush(_alpha(Pal::accent(), 0.18 / 6));
            const qreal grow = ring;
            painter.drawRoundedRect(card.translated(0, 3).adjusted(-grow, -grow, grow, grow), look.radius + grow,
                                    look.radius + grow);
        }
    }
    // The pen straddles its path, so moving in by half its width keeps the border within the box:
    // 0.6 for a border of 1.2.
    const qreal inset = look.borderWidth / 2;
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), look.radius, look.radius);

    const MindMapTextStyle style = mindMapTitleStyle(node.depth);
    const qreal textWidth = card.width() - 2 * look.padX;
    QTextLayout title(node.title, MindMapFontMeasurer::fontFor(style));
    // A QTextLayout has no lines until they are broken, so this must come before title.draw. The
    // returned size also places the chip.
    const QSizeF titleSize = MindMapFontMeasurer::breakLines(title, style, textWidth);
    const bool link = _hasLink(node);
    // Title and chip are centred vertically as one block. Without a link, a title 20 high in a
    // card 40 high starts 10 below the top.
    const qreal contentHeight = titleSize.height() + (link ? MindMapMetrics::chipGap + _chipHeight : 0);
    const QPointF top(card.left() + look.padX, card.top() + (card.height() - contentHeight) / 2);
    painter.setPen(look.title);
    title.draw(&painter, top);
    if (link)
        _paintChip(painter, node, top + QPointF(0, titleSize.height() + MindMapMetrics::chipGap), textWidth,
                   node.depth == 0);
    // The root is left out here just as its look ignores highlighting.
    if (state.highlighted && node.depth > 0)
        _paintNewBadge(painter, card);
    if (!node.children.isEmpty())
        _paintCollapseBadge(painter, box, state.collapsed);
}

void paintMindMapEdge(QPainter &painter, const MindMapLayoutEdge &edge, bool marked)
{
    // Control points at the middle x make the curve leave and arrive horizontally. From (0, 0) to
    // (100, 40) they are (50, 0) and (50, 40).
    const qreal middle = (edge.start.x() + edge.end.x()) / 2;
    QPainterPath path(edge.start);
    path.cubicTo(QPointF(middle, edge.start.y()), QPointF(middle, edge.end.y()), edge.end);
    QPen pen(marked ? _alpha(Pal::accentText(), 0.75) : Pal::border(), marked ? 2.0 : 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
