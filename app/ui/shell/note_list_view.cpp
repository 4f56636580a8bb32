/*
 * Lays out, paints and handles the mouse for a vertical list of notes whose rows differ in height.
 * m_offsets holds one height per row, measured for notes in memory and estimated for the rest, and
 * the scroll range, hit testing and painting work from it. Painting asks the model to fetch the
 * rows in view; when the model reports changed data, the rows concerned are measured again and the
 * top row is held in place. A change of row count, order, width or font starts the heights afresh.
 * Clicks and menus leave as signals, while a drag runs here to its end.
 */
#include "app/ui/shell/note_list_view.h"

#include "app/common/tr.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/shell/note_row_metrics.h"
#include "app/ui/theme/pal.h"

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
#include <climits>

namespace {

using M = NoteRowMetrics;

// In logical pixels. A mark takes 13 + 4 = 17, so after two marks the title starts 34 to the
// right.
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
        // The width must be set before textLength() is read, since setting it is what breaks the
        // line.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // Everything from the second line's start on, not just what fits: elidedText() adds
            // the ellipsis only when this is wider than the row.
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
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // about a new mark without a case.
    return LineGlyphKind::Document;
}

// Paints one row from the model's NoteRowInfo and the view's hover, menu and drag state. The row's
// rect has a height measured beforehand, so a gap or line added in paint() also has to be counted
// in NoteRowMetrics, or the text runs into the next row.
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
        const NoteRowInfo &info = m_view->noteModel()->infoAt(index.row());
        const QRect rect = option.rect;
        const NoteRowMetrics &metrics = m_view->metrics();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // With no drag under way draggedUuid() is empty and equals no uuid, so no row is dimmed.
        if (m_view->draggedUuid() == info.uuid)
            painter->setOpacity(_draggedOpacity);
        if (info.selected) {
            painter->fillRect(rect, Pal::cardAlt());
            painter->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), Pal::accent());
        }

        const int left = rect.left() + M::padLeft;
        // QRect::right() is the last pixel inside: for a rect 300 wide starting at 0 it is 299,
        // and the + 1 gives the true edge, 300.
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
        // The more button and the date share the same place. Whichever is drawn sets titleRight,
        // so the title can get longer or shorter as the mouse enters the row.
        if (menuOpen || m_view->hoveredRow() == index.row()) {
            const QRect more = NoteListView::moreButtonRect(rect);
            LineGlyph::paint(*painter, QRectF(more).adjusted(3, 3, -3, -3), LineGlyphKind::More,
                                  menuOpen ? Pal::textStrong() : Pal::meta());
            titleRight = more.left() - 6;
        } else {
            painter->setFont(metrics.dateFont());
            painter->setPen(Pal::dim());
            const int dateWidth = painter->fontMetrics().horizontalAdvance(info.dateText);
            painter->drawText(QRect(right - dateWidth, y, dateWidth, M::titleLine), Qt::AlignRight | Qt::AlignVCenter,
                              info.dateText);
            titleRight = right - dateWidth - 8;
        }
        painter->setFont(metrics.titleFont());
        painter->setPen(info.selected ? Pal::textStrong() : Pal::text());
        // Marks and a wide date can leave no room at all; the width then stops at 0 instead of
        // going negative.
        const int titleWidth = std::max(0, titleRight - x);
        painter->drawText(QRect(x, y, titleWidth, M::titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(info.title, Qt::ElideRight, titleWidth));
        y += M::titleLine;

        const int width = right - left;
        if (const int count = metrics.excerptLineCount(info.excerpt, width)) {
            // Lines go where the row's height made room for them.
            y += M::excerptGap;
            const QFont font = metrics.excerptFont();
            painter->setFont(font);
            painter->setPen(Pal::meta());
            QStringList lines = _excerptLines(info.excerpt, width, font);
            // The metrics decide how many lines the row has room for; a wrap that yields more is
            // cut to that number.
            while (lines.size() > count)
                lines.removeLast();
            for (qsizetype i = 0; i < lines.size(); ++i)
                painter->drawText(QRect(left, y + int(i) * M::excerptLine, width, M::excerptLine),
                                  Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
            // Moves on by the measured count rather than by the lines drawn, so the tags start
            // where the row's height expects them.
            y += count * M::excerptLine;
        }

        if (!info.tags.isEmpty()) {
            y += M::tagGap;
            const QList<QRect> chips = metrics.chipRects(info.tags, width);
            painter->setFont(metrics.tagFont());
            for (qsizetype i = 0; i < chips.size(); ++i) {
                // The chip rects are relative to the tag area's own top left corner. They follow
                // the order of info.tags, as i indexes both lists.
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
            y += chips.last().bottom() + 1;
        }

        if (!info.projectName.isEmpty()) {
            y += M::projectGap;
            LineGlyph::paint(*painter, QRectF(left, y + 2, 12, 12), LineGlyphKind::Folder, Pal::accentText());
            painter->setFont(metrics.projectFont());
            painter->setPen(Pal::accentText());
            // 17 is the 12 px folder glyph and a gap of 5.
            const int nameWidth = width - 17;
            painter->drawText(QRect(left + 17, y, nameWidth, M::projectLine), Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(info.projectName, Qt::ElideRight, nameWidth));
        }
        painter->restore();
    }

private:
    NoteListView *m_view;
};

} // namespace

NoteListView::NoteListView(NoteListModel *model, QWidget *parent)
    : QAbstractItemView(parent)
    , m_model(model)
{
    // setModel() calls reset(), which ends in _forgetHeights() and reads m_model; that is why
    // m_model is already set in the initialiser list.
    setModel(model);
    setItemDelegate(new RowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The pane paints the page behind the rows. No style sheet: it would put
    // the view and its scroll bar under the slower style-sheet style.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    // Insertions and resets arrive through the overrides below; removals and reorderings have to
    // be connected. Both signals come after the change, so rowCount() is already the new one.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &NoteListView::_forgetHeights);
    connect(model, &QAbstractItemModel::layoutChanged, this, &NoteListView::_forgetHeights);
    _forgetHeights();
}

// A row that m_offsets does not know, for instance while the model has grown and the heights have
// not followed yet, gets the fallback height.
int NoteListView::rowHeight(int row) const
{
    return row >= 0 && row < m_offsets.count() ? m_offsets.height(row) : _fallbackRowHeight;
}

// Reads the note itself, so callers pass only rows that are in memory. The result holds for the
// present viewport width and font.
int NoteListView::_measuredHeight(int row) const
{
    const Note &note = m_model->noteAt(row);
    return metrics().rowHeight(note.excerpt, note.tags, m_model->hasProjectLine(row), viewport()->width());
}

// Rebuilds all heights in two passes: first one estimate for every row, then the measured height
// for those in memory. With three sample rows of 60, 80 and 100 px, unread rows count as 80 until
// they are measured.
void NoteListView::_forgetHeights()
{
    // Lets viewportEvent() tell a change of width, which rewraps the texts, from a change of
    // height alone.
    m_measuredWidth = viewport()->width();
    // Rows not read yet are taken to be as high as the first ones on average.
    int sum = 0;
    int rows = 0;
    // The sample ends at the first unread row, so it may be shorter than a page, or empty.
    for (int row = 0; row < std::min(m_model->rowCount(), NoteListModel::pageRows) && m_model->isRead(row); ++row) {
        sum += _measuredHeight(row);
        ++rows;
    }
    // An empty sample takes the fallback, which also avoids dividing by zero.
    m_offsets.reset(m_model->rowCount(), rows > 0 ? sum / rows : _fallbackRowHeight);
    for (const auto &[first, last] : m_model->spansInMemory()) {
        for (int row = first; row <= last; ++row)
            m_offsets.setHeight(row, _measuredHeight(row));
    }
    // The scroll range is computed from m_offsets, so this has to follow the new heights.
    updateGeometries();
    viewport()->update();
}

// Measures the rows from first to last that are in memory and leaves the others at their estimate.
// Say the view is scrolled to 1000 and its top row starts at 950, an inset of 50. If the rows
// above turn out 30 px lower in all, that row starts at 920 and the view scrolls to 970, so
// nothing appears to jump.
void NoteListView::_measure(int first, int last)
{
    // The row at the top stays where it is, whatever the heights above it.
    const int offset = verticalOffset();
    const int topRow = m_offsets.rowAt(offset);
    const qint64 inset = topRow >= 0 ? offset - m_offsets.top(topRow) : 0;
    bool changed = false;
    for (const auto &[spanFirst, spanLast] : m_model->spansInMemory()) {
        // setHeight() stands left of the || on purpose: with changed first, the short circuit
        // would skip every row after the first changed one.
        for (int row = std::max(first, spanFirst); row <= std::min(last, spanLast); ++row)
            changed = m_offsets.setHeight(row, _measuredHeight(row)) != 0 || changed;
    }
    if (!changed)
        return;
    // The range must be renewed before setValue(), because the bar cuts a value to the range it
    // has at that moment.
    updateGeometries();
    if (topRow >= 0) {
        // The top row itself may have become lower than the inset; the limit of height - 1 keeps
        // its last pixel in view rather than sliding on to the next row.
        const qint64 kept = m_offsets.top(topRow) + std::min<qint64>(inset, m_offsets.height(topRow) - 1);
        verticalScrollBar()->setValue(int(std::min<qint64>(kept, INT_MAX)));
    }
    viewport()->update();
}

void NoteListView::reset()
{
    QAbstractItemView::reset();
    _forgetHeights();
}

void NoteListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The insertion shifts the rows after it, so stored heights no longer match their row numbers
    // and all are rebuilt.
    QAbstractItemView::rowsInserted(parent, start, end);
    _forgetHeights();
}

void NoteListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Measured before the base class runs, since that uses visualRect() to find the area to
    // repaint.
    if (topLeft.isValid() && bottomRight.isValid())
        _measure(topLeft.row(), bottomRight.row());
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// The bar counts in pixels of content, so its value is the offset as it stands.
int NoteListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void NoteListView::updateGeometries()
{
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // Content 5000 px high in a 600 px viewport scrolls up to 4400; content lower than the
    // viewport would give a negative end and is held at 0. The total is 64 bits wide because many
    // rows can exceed an int.
    bar->setRange(0, int(std::clamp<qint64>(m_offsets.total() - height, 0, INT_MAX)));
    bar->setPageStep(height);
    bar->setSingleStep(_scrollStep);
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

QRect NoteListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_offsets.count())
        return {};
    const qint64 top = m_offsets.top(index.row()) - verticalOffset();
    // Half the int range leaves room to add the row's height without overflow, even for rows very
    // far from the visible part.
    return {0, int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)), viewport()->width(),
            m_offsets.height(index.row())};
}

QModelIndex NoteListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // A point in the viewport plus the offset is a position in the content. Below the last row
    // rowAt() is negative, which becomes an invalid index.
    const int row = m_offsets.rowAt(qint64(point.y()) + verticalOffset());
    return row >= 0 ? m_model->index(row) : QModelIndex();
}

void NoteListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= m_offsets.count())
        return;
    const qint64 top = m_offsets.top(index.row());
    const qint64 bottom = top + m_offsets.height(index.row());
    const int height = viewport()->height();
    qint64 value = verticalOffset();
    switch (hint) {
    case EnsureVisible:
        // Moves as little as possible, except that a row higher than the viewport is aligned at
        // its top. In a 600 px viewport at 100, a row from 680 to 760 ends below 700, so the view
        // moves to 160.
        if (top < value || bottom - top > height)
            value = top;
        else if (bottom > value + height)
            value = bottom - height;
        break;
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = bottom - height;
        break;
    case PositionAtCenter:
        // A row of 80 px at 1000 in a 600 px viewport gives 1000 - 260 = 740, with equal space
        // above and below.
        value = top - (height - (bottom - top)) / 2;
        break;
    }
    verticalScrollBar()->setValue(int(std::clamp<qint64>(value, 0, INT_MAX)));
}

void NoteListView::paintEvent(QPaintEvent *event)
{
    // The model and the heights can briefly disagree on the number of rows; the smaller one is
    // valid for both.
    const int count = std::min(m_model->rowCount(), m_offsets.count());
    if (count == 0)
        return;
    const int offset = verticalOffset();
    const int height = viewport()->height();
    // The rows about to be shown, with a margin, are read if not in memory.
    const int topRow = std::max(0, m_offsets.rowAt(offset));
    // Negative when the rows end above the viewport's lower edge; the last row then closes the
    // range to fetch.
    const int bottomRow = m_offsets.rowAt(qint64(offset) + height - 1);
    m_model->fetchRows(topRow, bottomRow >= 0 ? bottomRow : count - 1);

    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect dirty = event->rect();
    const int width = viewport()->width();
    int row = m_offsets.rowAt(qint64(offset) + std::max(0, dirty.top()));
    if (row < 0)
        return; // only the page below the last row needs painting
    // top is in viewport coordinates and grows by the row's height each time, so the loop starts
    // at the first row touching the dirty area and stops below it, however long the list is.
    for (qint64 top = m_offsets.top(row) - offset; row < count && top <= dirty.bottom(); ++row) {
        option.rect = QRect(0, int(top), width, m_offsets.height(row));
        itemDelegate()->paint(&painter, option, m_model->index(row));
        top += m_offsets.height(row);
    }
}

void NoteListView::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    // Row heights follow the font (a theme's rebuild).
    if (event->type() == QEvent::FontChange)
        _forgetHeights();
}

NoteListView::~NoteListView() = default;

// The one source for the button's place: painting, pressing, the menu's position and the tooltip
// use it, so they agree. It reaches 4 px past the text's right edge; the glyph is painted 3 px
// inside, so it ends just 1 px beyond the text.
QRect NoteListView::moreButtonRect(const QRect &rowRect)
{
    const int right = rowRect.right() + 1 - M::padRight + 4;
    const int top = rowRect.top() + M::padTop + (M::titleLine - _moreSize) / 2;
    return {right - _moreSize, top, _moreSize, _moreSize};
}

// Built on first use and again when the font differs. The reference is therefore good only until
// the next call after a font change, so don't store it.
const NoteRowMetrics &NoteListView::metrics() const
{
    // The list's font changes with the theme's rebuild; the metrics follow.
    if (!m_metrics || m_metrics->base() != font())
        m_metrics = std::make_unique<NoteRowMetrics>(font());
    return *m_metrics;
}

// Kept by uuid, not by row, so the mark stays with its note when rows move. An empty value clears
// it.
void NoteListView::setMenuOpenRow(std::optional<QString> uuid)
{
    m_menuOpenUuid = std::move(uuid);
    viewport()->update();
}

void NoteListView::_setHovered(int row)
{
    // Mouse moves within one row end here and cause no repaint.
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    viewport()->update();
}

void NoteListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Pressing another button, or below the rows, clears the row, so a later release does not
    // count as a click.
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
    if (m_pressedRow < 0 || !(event->buttons() & Qt::LeftButton) || m_pressOnMore)
        return;
    if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int row = m_pressedRow;
    // Cleared before the drag, so the release that follows is no click. This also holds for a row
    // that can't be dragged: moving past the drag distance cancels its click.
    m_pressedRow = -1;
    if (m_model->isRead(row) && m_model->infoAt(row).draggable)
        _startDrag(row);
}

void NoteListView::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressedRow;
    // Reset before any signal goes out, so whatever a receiver does, such as running a menu, finds
    // no press pending.
    m_pressedRow = -1;
    if (pressed < 0 || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Releasing on another row than the pressed one does nothing.
    if (!index.isValid() || index.row() != pressed)
        return;
    if (m_pressOnMore) {
        const QRect more = moreButtonRect(visualRect(index));
        // bottomRight() is the last pixel inside the 22 px button, 21 from its corner. Adding (1,
        // 5) gives 22 and 26: level with the right edge and 4 px below the bottom one.
        Q_EMIT menuRequested(pressed, viewport()->mapToGlobal(more.bottomRight() + QPoint(1, 5)));
        return;
    }
    Q_EMIT rowClicked(pressed);
}

void NoteListView::leaveEvent(QEvent *event)
{
    _setHovered(-1);
    QAbstractItemView::leaveEvent(event);
}

void NoteListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // A right click opens the menu from here, at the pointer; mousePressEvent() ignores that
    // button.
    if (index.isValid())
        Q_EMIT menuRequested(index.row(), event->globalPos());
}

bool NoteListView::viewportEvent(QEvent *event)
{
    // Row heights follow the width (wrapped excerpts and tags).
    if (event->type() == QEvent::Resize && viewport()->width() != m_measuredWidth) {
        // The base class handles the resize first, then the heights are measured at the new width.
        // A resize of height alone takes the last return, as no text wraps differently.
        const bool handled = QAbstractItemView::viewportEvent(event);
        _forgetHeights();
        return handled;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && moreButtonRect(visualRect(index)).contains(help->pos()))
            QToolTip::showText(help->globalPos(), trPair(QStringLiteral("更多操作"), QStringLiteral("More actions")),
                               viewport());
        else
            QToolTip::hideText();
        // Handled in either case, so the base class shows no tooltip of its own for the rows.
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

void NoteListView::_startDrag(int row)
{
    // A copy, because exec() below runs an event loop in which the model may change.
    const Note note = m_model->noteAt(row);
    const QString title = m_model->infoAt(row).title;

    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);
    const int height = 36;
    // Left margin, glyph, gap, title and right margin: a 100 px title gives a card of 150, a 300
    // px one would give 350 and is held at 240.
    const int width = std::min(_dragCardMaxWidth, 12 + 16 + 8 + metrics.horizontalAdvance(title) + 14);
    const qreal ratio = devicePixelRatioF();
    // 8 px larger than the card to hold the shadow, and scaled for sharp output: at ratio 2 a card
    // of 150 x 36 takes 316 x 88 device pixels. With the ratio set on the pixmap, the painting
    // below stays in logical pixels.
    QPixmap card(QSize(width + 8, height + 8) * ratio);
    card.setDevicePixelRatio(ratio);
    card.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixmap is handed to the drag.
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        // A soft shadow under the raised card.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(QRectF(3, 5, width, height), 9, 9);
        painter.setBrush(Pal::card());
        painter.setPen(QPen(Pal::border(), 1));
        painter.drawRoundedRect(QRectF(1.5, 1.5, width, height), 9, 9);
        LineGlyph::paint(painter, QRectF(13, 1.5 + (height - 16) / 2.0, 16, 16), LineGlyphKind::Document,
                              Pal::accentText());
        painter.setFont(font);
        painter.setPen(Pal::textStrong());
        const int textLeft = 13 + 16 + 8;
        // For the 150 px card this leaves 150 - 37 - 10 = 103 px, enough for its 100 px title;
        // only titles on cards held at the maximum width get an ellipsis.
        painter.drawText(QRectF(textLeft, 1.5, width - textLeft - 10, height), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(title, Qt::ElideRight, width - textLeft - 10));
    }

    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data, and Qt disposes of the drag object after exec(),
    // so neither is deleted here.
    drag->setMimeData(new NoteMimeData(note));
    drag->setPixmap(card);
    drag->setHotSpot(QPoint(14, height / 2));
    // Set and repainted before exec(), which returns only when the drag is over; the row is dimmed
    // in the meantime.
    m_draggedUuid = note.uuid;
    viewport()->update();
    QPointer<NoteListView> self = this;
    drag->exec(Qt::MoveAction);
    // The drop may have closed the screen, and this list with it.
    if (!self)
        return;
    // Reached after a drop and after a cancelled drag alike, so the row gets its full opacity
    // back.
    m_draggedUuid.reset();
    viewport()->update();
}
