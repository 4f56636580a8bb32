/*
 * Paints notes as rows of differing height and turns mouse input into clicks, menus and drags. The
 * delegate asks the view for heights and the model for texts. A row that is not read yet gets a
 * remembered or assumed height, and once it is read a wrong guess leads to a new layout that holds
 * the top row still. Each paint first asks the model for the rows in sight. A mouse press is only
 * recorded; later movement makes it a drag, and a release on the same row makes it a click.
 */
#include "app/ui/desktop/note_list_view.h"

#include "app/common/tr.h"
#include "app/ui/line_glyph.h"
#include "app/ui/desktop/note_row_metrics.h"
#include "app/ui/pal.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

namespace {

using M = NoteRowMetrics;

// Sizes are in logical pixels. A mark and its gap take 17 of them from the title.
constexpr int _markSize = 13;
constexpr int _markGap = 4;
constexpr int _moreSize = 22;
constexpr int _dragCardMaxWidth = 240;
constexpr double _draggedOpacity = 0.38;

// The excerpt wrapped into at most two lines, the second cut with an
// ellipsis when the text goes on.
QStringList _excerptLines(const QString &excerpt, int width, const QFont &font)
{
    QTextLayout layout(excerpt, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's length is read, as this is what wraps it.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // Takes everything that is left, not just what fits the second line. Only then can the
            // elision see that the text goes on and add the ellipsis.
            const QString rest = excerpt.mid(line.textStart());
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(excerpt.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

LineGlyphKind _markGlyph(NoteRowMark mark)
{
    switch (mark) {
    case NoteRowMark::MainDoc:
        return LineGlyphKind::Star;
    case NoteRowMark::Pinned:
        return LineGlyphKind::Pin;
    case NoteRowMark::LinkedFile:
        return LineGlyphKind::Link;
    case NoteRowMark::MindMap:
        return LineGlyphKind::MindMap;
    case NoteRowMark::Paper:
        return LineGlyphKind::Book;
    case NoteRowMark::Document:
        return LineGlyphKind::Document;
    }
    // Reached only by a value outside the enum.
    return LineGlyphKind::Document;
}

class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(NoteListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    // Asked for every row whenever the list is laid out: it reads only the
    // note's excerpt and tags, not the texts the row paints.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return {m_view->viewport()->width(), m_view->rowHeight(index.row())};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row whose note is still being read stays empty for that moment.
        if (!m_view->noteModel()->isRead(index.row()))
            return;
        // A reference into the model's cache, used only while this row is painted.
        const NoteRowInfo &info = m_view->noteModel()->infoAt(index.row());
        const QRect rect = option.rect;
        const NoteRowMetrics &metrics = m_view->metrics();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // Without a drag the optional is empty and equals no uuid, so no row is faded.
        if (m_view->draggedUuid() == info.uuid)
            painter->setOpacity(_draggedOpacity);
        if (info.selected) {
            painter->fillRect(rect, Pal::cardAlt());
            painter->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), Pal::accent());
        }

        const int left = rect.left() + M::padLeft;
        // QRect's right is the last pixel inside, so one is added to get the edge: a row from 0 of
        // width 300 has right 299 and edge 300.
        const int right = rect.right() + 1 - M::padRight;
        int y = rect.top() + M::padTop;

        // First line: marks, title, then the more button or the date.
        int x = left;
        for (const NoteRowMark mark : info.marks) {
            const QColor colour = mark == NoteRowMark::Document ? Pal::meta() : Pal::accentText();
            LineGlyph::paint(*painter, QRectF(x, y + (M::titleLine - _markSize) / 2.0, _markSize, _markSize),
                                  _markGlyph(mark), colour);
            x += _markSize + _markGap;
        }
        int titleRight = right;
        const bool menuOpen = m_view->menuOpenUuid() == info.uuid;
        // The button takes the place of the date. An open menu keeps it in view after the pointer
        // has left the row for the menu.
        if (menuOpen || m_view->hoveredRow() == index.row()) {
            const QRect more = NoteListView::moreButtonRect(rect);
            // Draws the dots in the inner 16 pixels of the 22 pixel button.
            LineGlyph::paint(*painter, QRectF(more).adjusted(3, 3, -3, -3), LineGlyphKind::More,
                                  menuOpen ? Pal::textStrong() : Pal::meta());
            titleRight = more.left() - 6;
        } else {
            painter->setFont(metrics.dateFont());
            painter->setPen(Pal::dim());
            // Measured after the date font is set, so the title's limit below matches what is
            // drawn.
            const int dateWidth = painter->fontMetrics().horizontalAdvance(info.dateText);
            painter->drawText(QRect(right - dateWidth, y, dateWidth, M::titleLine), Qt::AlignRight | Qt::AlignVCenter,
                              info.dateText);
            titleRight = right - dateWidth - 8;
        }
        painter->setFont(metrics.titleFont());
        painter->setPen(info.selected ? Pal::textStrong() : Pal::text());
        // Many marks in a narrow list can leave no room, and a negative width must not reach the
        // drawing.
        const int titleWidth = std::max(0, titleRight - x);
        painter->drawText(QRect(x, y, titleWidth, M::titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(info.title, Qt::ElideRight, titleWidth));
        y += M::titleLine;

        const int width = right - left;
        // The count is the estimate that the metrics make for the excerpt, while the real wrapping
        // below may give another number. Surplus lines are dropped and y moves on by the count, so
        // with a count of 1 and two wrapped lines only the first is drawn and the tags stay in
        // place.
        if (const int count = metrics.excerptLineCount(info.excerpt, width)) {
            // Lines go where the row's height made room for them.
            y += M::excerptGap;
            const QFont font = metrics.excerptFont();
            painter->setFont(font);
            painter->setPen(Pal::meta());
            QStringList lines = _excerptLines(info.excerpt, width, font);
            while (lines.size() > count)
                lines.removeLast();
            for (qsizetype i = 0; i < lines.size(); ++i)
                painter->drawText(QRect(left, y + int(i) * M::excerptLine, width, M::excerptLine),
                                  Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
            y += count * M::excerptLine;
        }

        if (!info.tags.isEmpty()) {
            y += M::tagGap;
            // The chips are placed relative to (0, 0) and moved to the row when drawn, so the
            // metrics need not know the row's position.
            const QList<QRect> chips = metrics.chipRects(info.tags, width);
            painter->setFont(metrics.tagFont());
            for (qsizetype i = 0; i < chips.size(); ++i) {
                const QRect chip = chips[i].translated(left, y);
                painter->setPen(Qt::NoPen);
                painter->setBrush(Pal::accentTint());
                painter->drawRoundedRect(chip, 5, 5);
                painter->setPen(Pal::accentText());
                const QString text = QLatin1Char('#') + info.tags[i];
                const QRect label = chip.adjusted(M::chipPadding, 0, -M::chipPadding, 0);
                painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                                  painter->fontMetrics().elidedText(text, Qt::ElideRight, label.width()));
            }
            // The last chip's bottom gives the height of the whole block, with one added because
            // QRect's bottom is inclusive.
            y += chips.last().bottom() + 1;
        }

        if (!info.projectName.isEmpty()) {
            y += M::projectGap;
            LineGlyph::paint(*painter, QRectF(left, y + 2, 12, 12), LineGlyphKind::Folder, Pal::accentText());
            painter->setFont(metrics.projectFont());
            painter->setPen(Pal::accentText());
            // The 17 covers the 12 pixel folder and a gap of 5.
            const int nameWidth = width - 17;
            painter->drawText(QRect(left + 17, y, nameWidth, M::projectLine), Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(info.projectName, Qt::ElideRight, nameWidth));
        }
        painter->restore();
    }

private:
    // The view is also the delegate's parent, so it outlives this pointer.
    NoteListView *m_view;
};

} // namespace

NoteListView::NoteListView(NoteListModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setModel(model);
    // The view does not take ownership of a delegate set this way; the parent passed to it does
    // that.
    setItemDelegate(new RowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // The highlight comes from the selected flag in the row's info, not from Qt's selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // Row heights come from cheap sums (NoteRowMetrics), so even a long
    // library lays out in one pass without shaping its texts.
    setLayoutMode(QListView::SinglePass);
    setUniformItemSizes(false);
    // Hover needs move events while no button is down.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The pane paints the page behind the rows. No style sheet: it would put
    // the view and its scroll bar under the slower style-sheet style.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    connect(model, &QAbstractItemModel::modelReset, this, &NoteListView::_forgetHeights);
    connect(model, &NoteListModel::rowsRead, this, &NoteListView::_rowsRead);
    // The model may already hold rows, and no reset signal will come for those.
    _forgetHeights();
}

// An unread row gives its remembered height, or the assumed one when none is stored. A read row is
// measured each time and the result remembered. In the store 0 means unknown.
int NoteListView::rowHeight(int row) const
{
    if (!m_model->isRead(row)) {
        const quint16 known = size_t(row) < m_knownHeights.size() ? m_knownHeights[size_t(row)] : 0;
        return known > 0 ? known : m_assumedHeight;
    }
    const int width = viewport()->width();
    const Note &note = m_model->noteAt(row);
    const int height = metrics().rowHeight(note.excerpt, note.tags, m_model->hasProjectLine(row), width);
    // The lower bound keeps a real height from looking unknown, and the upper one keeps it from
    // wrapping in 16 bits. A height of 70000 is stored as 65535 but still returned in full.
    if (size_t(row) < m_knownHeights.size())
        m_knownHeights[size_t(row)] = quint16(std::clamp(height, 1, 0xFFFF));
    return height;
}

void NoteListView::_forgetHeights()
{
    // A reset may change which note a row number stands for, so no stored height can be kept. This
    // has to come before the loop, which stores heights again through rowHeight.
    m_knownHeights.assign(size_t(m_model->rowCount()), 0);
    // Rows not read yet are taken to be as high as the first ones on average.
    int sum = 0;
    int rows = 0;
    // Looks at one page at most and stops at the first unread row, so no guess enters the average.
    // Heights of 60, 80 and 101 give 241 / 3, which is 80 in whole pixels.
    for (int row = 0; row < std::min(m_model->rowCount(), NoteListModel::pageRows) && m_model->isRead(row); ++row) {
        sum += rowHeight(row);
        ++rows;
    }
    m_assumedHeight = rows > 0 ? sum / rows : _fallbackRowHeight;
}

void NoteListView::_rowsRead(int first, int last)
{
    // Heights the layout assumed for these rows may be wrong now.
    bool changed = false;
    for (int row = first; row <= last && !changed; ++row) {
        // The old value has to be taken first, since rowHeight now measures the row and overwrites
        // it.
        const quint16 known = size_t(row) < m_knownHeights.size() ? m_knownHeights[size_t(row)] : 0;
        const int assumed = known > 0 ? known : m_assumedHeight;
        // One difference is enough to end the loop, as the layout asks for every row's height
        // anyway.
        changed = rowHeight(row) != assumed;
    }
    if (changed)
        _layOutKeepingTopRow();
}

void NoteListView::_layOutKeepingTopRow()
{
    // The row at the top stays where it is, whatever the heights above it.
    const QModelIndex top = indexAt(QPoint(0, 0));
    // Zero or negative, as the top row may be partly scrolled out.
    const int before = top.isValid() ? visualRect(top).top() : 0;
    doItemsLayout();
    // Scrolls by as much as the row has moved. If it was at -10 and the new layout puts it at 30,
    // the value grows by 40 and the row is back at -10.
    if (top.isValid())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(top).top() - before);
}

void NoteListView::paintEvent(QPaintEvent *event)
{
    // The rows about to be painted, with a margin, are read if not in memory.
    if (const int count = m_model->rowCount()) {
        const QModelIndex top = indexAt(QPoint(0, 0));
        const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
        // A list shorter than the viewport has no row at the bottom edge, so its last row is used.
        m_model->fetchRows(top.isValid() ? top.row() : 0, bottom.isValid() ? bottom.row() : count - 1);
    }
    QListView::paintEvent(event);
}

NoteListView::~NoteListView() = default;

// Painting, clicks and the tool tip all use this one rectangle, so the active area matches the
// picture. The extra 4 pixels move the button into the right padding.
QRect NoteListView::moreButtonRect(const QRect &rowRect)
{
    const int right = rowRect.right() + 1 - M::padRight + 4;
    const int top = rowRect.top() + M::padTop + (M::titleLine - _moreSize) / 2;
    return {right - _moreSize, top, _moreSize, _moreSize};
}

// A font change replaces the object, so the reference should not be kept across calls.
const NoteRowMetrics &NoteListView::metrics() const
{
    // The list's font changes with the theme's rebuild; the metrics follow.
    if (!m_metrics || m_metrics->base() != font())
        m_metrics = std::make_unique<NoteRowMetrics>(font());
    return *m_metrics;
}

// None means that no menu is open. The repaint is needed because the row under the menu may no
// longer be hovered.
void NoteListView::setMenuOpenRow(std::optional<QString> uuid)
{
    m_menuOpenUuid = std::move(uuid);
    viewport()->update();
}

void NoteListView::_setHovered(int row)
{
    // Moves within a row arrive constantly and need no repaint.
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    viewport()->update();
}

// Replaces the base handling altogether, so Qt starts no selection or drag of its own. A press
// beside the rows or with another button records -1, which the later handlers read as no press.
void NoteListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    m_pressPos = event->position().toPoint();
    m_pressOnMore = m_pressedRow >= 0 && moreButtonRect(visualRect(index)).contains(m_pressPos);
    event->accept();
}

void NoteListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    _setHovered(index.isValid() ? index.row() : -1);
    // A press that began on the more button never becomes a drag.
    if (m_pressedRow < 0 || !(event->buttons() & Qt::LeftButton) || m_pressOnMore)
        return;
    if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int row = m_pressedRow;
    // Cleared before the drag so that a release arriving later does not count as a click.
    m_pressedRow = -1;
    if (m_model->isRead(row) && m_model->infoAt(row).draggable)
        _startDrag(row);
}

void NoteListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared first, so every way out of here leaves no press behind.
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    if (pressed < 0 || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Letting go over another row cancels the click.
    if (!index.isValid() || index.row() != pressed)
        return;
    // What counts is where the press began: letting go anywhere on the same row still opens the
    // menu.
    if (m_pressOnMore) {
        const QRect more = moreButtonRect(visualRect(index));
        // The bottom right of a QRect lies inside it, so the 1 reaches the button's true edge and
        // the 5 leaves a small gap below it.
        Q_EMIT menuRequested(pressed, viewport()->mapToGlobal(more.bottomRight() + QPoint(1, 5)));
        return;
    }
    Q_EMIT rowClicked(pressed);
}

void NoteListView::leaveEvent(QEvent *event)
{
    // No move event comes once the pointer is outside, so the hover is cleared here.
    _setHovered(-1);
    QListView::leaveEvent(event);
}

// Opens at the pointer instead of the button. Empty space gives no menu.
void NoteListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        Q_EMIT menuRequested(index.row(), event->globalPos());
}

void NoteListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Row heights follow the width (wrapped excerpts and tags).
    if (event->size().width() != event->oldSize().width())
        std::fill(m_knownHeights.begin(), m_knownHeights.end(), quint16(0));
    // Comes after the old heights are dropped, or unread rows would keep a height measured for the
    // old width.
    doItemsLayout();
}

bool NoteListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && moreButtonRect(visualRect(index)).contains(help->pos()))
            QToolTip::showText(help->globalPos(), trPair(QStringLiteral("更多操作"), QStringLiteral("More actions")),
                               viewport());
        else
            QToolTip::hideText();
        // Handled here in both cases, so the base class does not look for an item tool tip.
        return true;
    }
    return QListView::viewportEvent(event);
}

void NoteListView::_startDrag(int row)
{
    // A copy, because the drag runs an event loop in which the model may change.
    const Note note = m_model->noteAt(row);
    const QString title = m_model->infoAt(row).title;

    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);
    const int height = 36;
    // The fixed parts are left padding, icon, gap and right padding, 50 pixels together. A title
    // of 100 gives a card of 150, and one wider than 190 reaches the limit.
    const int width = std::min(_dragCardMaxWidth, 12 + 16 + 8 + metrics.horizontalAdvance(title) + 14);
    const qreal ratio = devicePixelRatioF();
    // The extra 8 pixels hold the offset shadow, which would otherwise be cut off.
    QPixmap card(QSize(width + 8, height + 8) * ratio);
    card.setDevicePixelRatio(ratio);
    card.fill(Qt::transparent);
    {
        // The block ends this painter before the card is handed to the drag.
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        // A soft shadow under the raised card.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(QRectF(3, 5, width, height), 9, 9);
        painter.setBrush(Pal::card());
        painter.setPen(QPen(Pal::border(), 1));
        // The half pixel lets the one pixel border fall on whole pixels and stay sharp at a ratio
        // of 1.
        painter.drawRoundedRect(QRectF(1.5, 1.5, width, height), 9, 9);
        LineGlyph::paint(painter, QRectF(13, 1.5 + (height - 16) / 2.0, 16, 16), LineGlyphKind::Document,
                              Pal::accentText());
        painter.setFont(font);
        painter.setPen(Pal::textStrong());
        const int textLeft = 13 + 16 + 8;
        // The text gets 47 pixels less than the card's width. A title of 100 on a card of 150 has
        // 103 and is drawn whole; at the limit of 240 it is cut to 193.
        painter.drawText(QRectF(textLeft, 1.5, width - textLeft - 10, height), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(title, Qt::ElideRight, width - textLeft - 10));
    }

    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(new NoteMimeData(note));
    drag->setPixmap(card);
    drag->setHotSpot(QPoint(14, height / 2));
    // Set before the drag starts, so the row is painted faded while it runs.
    m_draggedUuid = note.uuid;
    viewport()->update();
    // Has to be taken before exec, as it turns null if the list is destroyed meanwhile.
    QPointer<NoteListView> self = this;
    drag->exec(Qt::MoveAction);
    // The drop may have closed the screen, and this list with it.
    if (!self)
        return;
    m_draggedUuid.reset();
    viewport()->update();
}
