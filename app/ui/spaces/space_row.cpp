/*
 * Paints one tree row by hand and turns mouse and drag events into signals, keeping just the
 * short-lived state of hover, press and drag. Node and look are fixed at construction, so a
 * changed Space needs a new row. Hover takes a round trip: enter and leave events emit
 * hoverChanged, and the row changes its look when setHovered is called. A press is remembered
 * until it becomes either a click on release or a drag once the pointer has moved far enough.
 * Incoming drags are passed to m_drop, whose highlight the painting reads.
 */
#include "app/ui/spaces/space_row.h"

#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/sidebar_glyph_button.h"
#include "app/ui/widgets/sidebar_hover_tip.h"
#include "app/ui/spaces/spaces_tree_rules.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/display_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {

constexpr double _radius = 7;
constexpr int _chevronSize = 16;
constexpr int _addSize = 20;
constexpr int _paddingRight = 10;
constexpr int _addTipDelayMs = 300;
constexpr int _cardShadow = 6;
// The widest name the drag card shows before it cuts it.
constexpr qreal _cardTextMax = 180;

// The widget's font at px logical pixels, fractions kept.
QFont _font(const QWidget *widget, qreal px, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    // QFont takes whole numbers for pixel sizes, so the size is converted to points, which may be
    // fractional: 12.5 px at 96 dpi is 12.5 * 72 / 96 = 9.375 pt.
    font.setPointSizeF(px * 72.0 / widget->logicalDpiY());
    font.setWeight(weight);
    return font;
}

} // namespace

const QString SpaceRow::mimeType = QStringLiteral("application/x-tessaline-space-uuid");

SpaceRow::SpaceRow(const ProjectTreeNode &node, const Look &look, QWidget *parent)
    : QWidget(parent)
    , m_node(node)
    , m_look(look)
{
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Without mayAddChild there is no button at all and m_add stays null, so code that uses it has
    // to test it first.
    if (look.mayAddChild) {
        m_add = new SidebarGlyphButton(LineGlyphKind::Plus, _addSize, 12, SidebarGlyphButton::Look::Accent, this);
        m_add->setObjectName(QStringLiteral("spaceAddChild"));
        m_add->setToolTip(plainToolTip(SpacesTreeRules::addChildTip(displayText(node.project.name))));
        SidebarHoverTip::install(m_add, _addTipDelayMs);
        m_add->hide();
        connect(m_add, &QAbstractButton::clicked, this, &SpaceRow::addChildClicked);
    }
}

QSize SpaceRow::sizeHint() const
{
    return {160, rowHeight};
}

void SpaceRow::setDropRule(std::function<bool(const QMimeData *)> accepts)
{
    m_drop.setRule(std::move(accepts));
}

void SpaceRow::setHovered(bool hovered)
{
    // m_hovered changes nowhere else. The repaint matters even though the button shows or hides
    // itself, because the count and badge give up their place to it.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (m_add)
        m_add->setVisible(hovered);
    update();
}

QString SpaceRow::draggedSpace(const QMimeData *mime)
{
    // Drags of another kind, such as notes, give an empty string here, so a caller can tell them
    // from Spaces by that alone.
    if (!mime || !mime->hasFormat(mimeType))
        return {};
    return QString::fromUtf8(mime->data(mimeType));
}

QRect SpaceRow::_chevronBox() const
{
    // Painting and the click test both use this box, so they stay in step when the indent changes.
    // Vertically it starts at (30 - 16) / 2 = 7.
    return {SpacesTreeRules::rowIndent(m_node.depth), (rowHeight - _chevronSize) / 2, _chevronSize, _chevronSize};
}

void SpaceRow::_placeAddButton()
{
    // Runs on each resize, since the button hangs on the right edge: in a row 160 wide it sits at
    // x = 160 - 10 - 20 = 130, y = 5.
    if (m_add)
        m_add->move(width() - _paddingRight - _addSize, (rowHeight - _addSize) / 2);
}

void SpaceRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeAddButton();
}

void SpaceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dragging)
        painter.setOpacity(draggedOpacity);
    // Half a pixel in on each side, so that the one-pixel outline lies on pixel centres and is not
    // cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The drop highlight goes before the selection, so a selected row still shows that it would
    // take the drop.
    if (m_drop.highlighted()) {
        painter.setPen(QPen(Pal::accentText(), 1));
        painter.setBrush(Pal::accentTint());
        painter.drawRoundedRect(box, _radius, _radius);
    } else if (m_look.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Pal::cardAlt());
        painter.drawRoundedRect(box, _radius, _radius);
    }

    const QRect chevron = _chevronBox();
    if (m_node.hasChildren) {
        LineGlyph::paint(painter, QRectF(chevron).adjusted(2, 2, -2, -2),
                            m_look.expanded ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight,
                            m_look.dimmed ? Pal::dim() : Pal::meta());
    }
    // right is the edge up to which free space remains; each item drawn moves it left, and the
    // name gets what is left. Width 160 starts it at 150; a count 12 wide moves it to 132, and a
    // badge 16 wide then moves it to 110.
    int right = width() - _paddingRight;
    if (!(m_hovered && m_add)) {
        // Count, then the badge left of it.
        const QString count = QString::number(m_node.noteCount);
        painter.setFont(_font(this, 11));
        const int countWidth = painter.fontMetrics().horizontalAdvance(count);
        painter.setPen(Pal::dim());
        painter.drawText(QRect(right - countWidth, 0, countWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, count);
        right -= countWidth + 6;
        if (m_look.pendingCount > 0) {
            const QString badge = QString::number(m_look.pendingCount);
            painter.setFont(_font(this, 10, QFont::DemiBold));
            const QFontMetrics metrics = painter.fontMetrics();
            const int badgeHeight = 16;
            // At least as wide as high, so a single digit sits in a circle and longer numbers
            // stretch it to a pill.
            const int badgeWidth = std::max(badgeHeight, metrics.horizontalAdvance(badge) + 10);
            const QRectF pill(right - badgeWidth, (rowHeight - badgeHeight) / 2.0, badgeWidth, badgeHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::accent());
            painter.drawRoundedRect(pill, badgeHeight / 2.0, badgeHeight / 2.0);
            painter.setPen(Qt::white);
            painter.drawText(pill, Qt::AlignCenter, badge);
            right -= badgeWidth + 6;
        }
    } else {
        // Leaves the button's 20 pixels and a gap of 4 free, even though the button paints itself
        // as a child widget.
        right -= _addSize + 4;
    }

    const QColor nameColor = (m_look.selected || m_drop.highlighted()) ? Pal::accentText()
                             : m_look.dimmed                           ? Pal::meta()
                                                                       : Pal::text();
    painter.setFont(_font(this, 12.5, m_look.selected ? QFont::Medium : QFont::Normal));
    painter.setPen(nameColor);
    // QRect::right() is the last pixel inside the box, hence the + 1. The chevron's space is kept
    // for a Space without children too, so names of one depth line up.
    const int left = chevron.right() + 1 + 4;
    // In a very narrow or deeply indented row right can fall below left; the width then stops at 0
    // instead of going negative.
    const QRect nameBox(left, 0, std::max(0, right - left), rowHeight);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_node.project.name, Qt::ElideRight, nameBox.width()));
}

void SpaceRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void SpaceRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}

void SpaceRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void SpaceRow::mouseMoveEvent(QMouseEvent *event)
{
    const bool draggable = !m_look.dimmed;
    // Small movements below the platform's drag distance still count as part of a click.
    if (m_pressed && draggable && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so that later moves cannot start a second one and a
        // release after it is no click.
        m_pressed = false;
        _startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SpaceRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    const QPoint at = event->position().toPoint();
    // A click needs a left press and a left release on this row. Sliding off before letting go
    // cancels it.
    if (event->button() != Qt::LeftButton || !wasPressed || !rect().contains(at)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The target is larger than the drawn chevron: the 16 by 16 box grows to 20 by 24. Without
    // children the same spot counts as a click on the row.
    if (m_node.hasChildren && _chevronBox().adjusted(-2, -4, 2, 4).contains(at))
        Q_EMIT chevronClicked();
    else
        Q_EMIT clicked();
}

void SpaceRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    Q_EMIT contextMenuRequested(event->globalPos());
}

QString SpaceRow::dragCardName(int *width) const
{
    // Measured in fractions: a whole-pixel advance rounded down is narrower
    // than the name and would cut a short name ("Gamma") to "Gam…".
    const QFontMetricsF metrics(_font(this, 12.5, QFont::Medium));
    const qreal full = metrics.horizontalAdvance(m_node.project.name);
    // Rounded up so the name always fits: a width of 41.3 gives 42, while 250 is held at 180 and
    // the name is cut to match.
    const int shownWidth = int(std::ceil(std::min<qreal>(full, _cardTextMax)));
    if (width)
        *width = shownWidth;
    return full <= _cardTextMax ? m_node.project.name
                                : metrics.elidedText(m_node.project.name, Qt::ElideRight, _cardTextMax);
}

QPixmap SpaceRow::dragCard(QPoint *hotSpot) const
{
    const QFont nameFont = _font(this, 12.5, QFont::Medium);
    const int iconSize = 14;
    int textWidth = 0;
    const QString shownName = dragCardName(&textWidth);
    // Left margin, icon, gap, name and right margin: a name 60 wide makes a card of 10 + 14 + 6 +
    // 60 + 12 = 102 by 28. The shadow margin then makes the pixmap 114 by 40 logical pixels, or
    // 228 by 80 at a ratio of 2.
    const QSize card(10 + iconSize + 6 + textWidth + 12, 28);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((card + QSize(2 * _cardShadow, 2 * _cardShadow)) * ratio);
    // From here on the painter works in logical pixels, so the same coordinates serve every screen
    // scale.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined; the margin around the card has to be cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(_cardShadow, _cardShadow, card.width(), card.height());
    // A soft shadow: rings of falling opacity around the card.
    for (int ring = _cardShadow; ring > 0; --ring) {
        // Opacity runs from 10 at the outermost ring to 30 at the innermost. The rings overlap, so
        // the shade also adds up towards the card; the shift of 2 lets it fall downwards.
        QColor shade(0, 0, 0, 10 + (_cardShadow - ring) * 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(body.adjusted(-ring, -ring + 2, ring, ring + 2), 8 + ring, 8 + ring);
    }
    painter.setPen(QPen(Pal::accentText(), 1));
    painter.setBrush(Pal::sheet());
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    LineGlyph::paint(painter,
                        QRectF(body.left() + 10, body.top() + (card.height() - iconSize) / 2.0, iconSize, iconSize),
                        LineGlyphKind::Folder, Pal::accentText());
    painter.setFont(nameFont);
    painter.setPen(Pal::text());
    const QRectF text(body.left() + 10 + iconSize + 6, body.top(), textWidth, card.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shownName);
    painter.end();
    // Skips the shadow margin, so the pointer holds the visible card by its top left corner.
    if (hotSpot)
        *hotSpot = QPoint(_cardShadow, _cardShadow);
    return pixmap;
}

void SpaceRow::_startDrag()
{
    auto *mime = new QMimeData;
    mime->setData(mimeType, m_node.project.uuid.toUtf8());
    // setMimeData hands the data over to the drag, and the drag has this row as its parent, so
    // neither is deleted here.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    QPoint hotSpot;
    drag->setPixmap(dragCard(&hotSpot));
    drag->setHotSpot(hotSpot);
    // Set before exec, which returns only when the drag has ended; paintEvent fades the row
    // meanwhile.
    m_dragging = true;
    update();
    Q_EMIT dragStarted();
    QPointer<SpaceRow> self(this);
    drag->exec(Qt::MoveAction);
    // The section does not rebuild its rows while a drag runs, but a row
    // may still go with its window.
    if (!self)
        return;
    // Reached after a drop as well as after a cancelled drag, so each dragStarted is followed by
    // dragFinished as long as the row lives.
    m_dragging = false;
    update();
    Q_EMIT dragFinished();
}

void SpaceRow::dragEnterEvent(QDragEnterEvent *event)
{
    m_drop.enter(event);
}

void SpaceRow::dragMoveEvent(QDragMoveEvent *event)
{
    m_drop.move(event);
}

void SpaceRow::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drop.leave();
    QWidget::dragLeaveEvent(event);
}

void SpaceRow::dropEvent(QDropEvent *event)
{
    // The data belongs to the drag, so a receiver has to read what it needs while handling the
    // signal.
    if (m_drop.drop(event))
        Q_EMIT dropped(event->mimeData());
}
