/*
 * Shows a Markdown document as a column of blocks and measures them as they are needed. Heights
 * start as estimates; blocks on screen are measured first, the rest in short timer slices.
 * Measuring shifts what lies below, so an anchor block records what the reader sees, and _commit()
 * publishes the new height, scrolls back to the anchor, frees far items and places widgets. A long
 * document shows its head until a worker thread has parsed the whole. m_blocks, m_shapes, m_items,
 * m_hasFormulas and m_heights share one index and must change together.
 */
#include "app/ui/markdown/markdown_view.h"

#include "app/common/tr.h"
#include "app/ui/markdown/block_text.h"
#include "app/ui/markdown/math_typesetter.h"
#include "app/ui/theme/pal.h"
#include "app/ui/markdown/spoken_range_painter.h"
#include "app/ui/markdown/web_url.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A slice of idle measuring stays short enough not to hold input back.
constexpr qint64 refineSliceNs = 4'000'000;
// Longer documents show their first blocks at once and are read in full on
// a worker thread; the first part read ends at the first blank line after
// headChars.
constexpr qsizetype readAtOnceChars = 256 * 1024;
constexpr qsizetype headChars = 48 * 1024;

// One shape per block, at the same index. The worker thread calls this too, so it must touch
// nothing but its argument.
QList<MarkdownBlockShape> shapesOf(const QList<MdBlock> &blocks)
{
    QList<MarkdownBlockShape> shapes;
    shapes.reserve(blocks.size());
    for (const MdBlock &block : blocks)
        shapes.append(markdownBlockShape(block));
    return shapes;
}

// Blocks whose item has a selectable text.
bool hasText(const MdBlock &block)
{
    switch (block.type) {
    case MdType::hr:
    case MdType::math:
    case MdType::image:
        return false;
    case MdType::table:
        // A table without rows makes no cells, so there is no text to find a position in.
        return block.rows && !block.rows->isEmpty();
    default:
        return true;
    }
}

} // namespace

MarkdownView::MarkdownView(const QString &markdown, double fontSize, double maxWidth, Qt::Alignment alignment,
                           ImageStyleCallback onImageStyle, QWidget *parent)
    : QWidget(parent)
    , m_markdown(markdown)
    , m_fontSize(fontSize)
    , m_maxWidth(maxWidth)
    , m_alignment(alignment)
    , m_context{fontSize, std::move(onImageStyle), this}
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The policy says so too: a scroll area reads it there, not from
    // hasHeightForWidth().
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // At interval 0 the timer fires as soon as the event loop gets to it. It is single shot
    // because each slice starts it again while blocks are still unmeasured.
    m_refine.setSingleShot(true);
    m_refine.setInterval(0);
    connect(&m_refine, &QTimer::timeout, this, &MarkdownView::_refineSlice);
    if (markdown.size() <= readAtOnceChars) {
        m_blocks = parseMarkdownBlocks(markdown);
    } else {
        // The head's last block may run on past the cut (an open fence):
        // it waits for the whole read.
        const qsizetype cut = markdown.indexOf(u"\n\n"_s, headChars);
        // The search for the cut starts at offset 48 * 1024 = 49,152. With no blank line after
        // that, the whole text is parsed here, and the worker still runs.
        m_blocks = parseMarkdownBlocks(cut < 0 ? markdown : markdown.left(cut));
        qsizetype read = 0;
        // The dropped block's start is where the kept blocks end, so the text from there on counts
        // as unread.
        if (!m_blocks.isEmpty())
            read = m_blocks.takeLast().srcStart;
        // At least 1, because _columnHeight() takes 0 to mean that the whole document has been
        // read.
        m_pendingChars = std::max<qsizetype>(1, markdown.size() - read);
        // Once the first screen is out: the whole read takes a core for a
        // while, and the process's share of the processor goes first to
        // painting what the user is waiting for.
        QTimer::singleShot(0, this, &MarkdownView::_readRestInBackground);
    }
    const int count = int(m_blocks.size());
    m_shapes = shapesOf(m_blocks);
    m_items.resize(size_t(count));
    m_hasFormulas = QList<bool>(count, false);
    m_heights.reset(count);
}

void MarkdownView::_readRestInBackground()
{
    // The worker has its own copy of the string and writes only to parsed, which the shared
    // pointer keeps alive if the view goes first. The view reads it after finished, in its own
    // thread, so no lock is needed. Deleting the view removes the second connection, while the
    // thread still ends and deletes itself.
    auto parsed = std::make_shared<Parsed>();
    QThread *thread = QThread::create([markdown = m_markdown, parsed] {
        parsed->blocks = parseMarkdownBlocks(markdown);
        parsed->shapes = shapesOf(parsed->blocks);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, parsed] { _takeParsed(std::move(*parsed)); });
    thread->start(QThread::LowPriority);
}

void MarkdownView::_takeParsed(Parsed parsed)
{
    // Taken from the old heights, so it has to come before the blocks are replaced.
    if (m_laidOutWidth >= 0 && m_anchor.block < 0)
        _captureAnchor();
    // The head's blocks stay (with their layouts) as far as the whole read
    // agrees with them.
    int same = 0;
    const int head = int(m_blocks.size());
    // Counts the blocks both reads share at the start. If a head of 40 agrees on 38, items 38 and
    // 39 are thrown away, while the first 38 keep their items and a selection in them.
    while (same < head && same < parsed.blocks.size() && m_blocks[same] == parsed.blocks[same])
        ++same;
    const int count = int(parsed.blocks.size());
    for (int i = same; i < head; ++i)
        m_items[size_t(i)].reset();
    m_alive.removeIf([same](int i) { return i >= same; });
    if (m_selection.item >= same)
        m_selection = {};
    if (m_anchor.block >= same)
        m_anchor = {};
    m_blocks = std::move(parsed.blocks);
    m_shapes = std::move(parsed.shapes);
    m_items.resize(size_t(count));
    m_hasFormulas.resize(count, false);
    // resize() sets only added places to false; those from same to head still hold flags of
    // replaced blocks. The min keeps the range valid when the full read has fewer blocks than the
    // head.
    std::fill(m_hasFormulas.begin() + std::min(same, count), m_hasFormulas.begin() + std::min(head, count), false);
    m_heights.keepFirst(same, count);
    m_pendingChars = 0;
    // Both cached heights were worked out for the shorter document.
    m_probe = {-1, 0};
    m_previous = {-1, 0};
    if (m_laidOutWidth >= 0) {
        for (int i = same; i < count; ++i)
            m_heights.setEstimate(i, estimateMarkdownBlock(m_blocks[i], m_shapes[i], m_fontSize, m_columnWidth));
        _measureVisible();
        _commit();
    }
    Q_EMIT blocksReady();
}

MarkdownView::~MarkdownView() = default;

double MarkdownView::_columnLeft() const
{
    // A 720 wide column in a view of 1000 starts at 140. Alignments other than centred start at 0.
    if (m_alignment & Qt::AlignHCenter)
        return std::max(0.0, (width() - m_columnWidth) / 2);
    return 0;
}

QScrollArea *MarkdownView::_scrollArea() const
{
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        // The viewport, not the area's widget: a widget being set asks for
        // its size before the area holds it.
        auto *area = qobject_cast<QScrollArea *>(parent);
        if (area && area->viewport()->isAncestorOf(this))
            return area;
    }
    return nullptr;
}

void MarkdownView::_watchScrollArea()
{
    QScrollArea *area = _scrollArea();
    if (area == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched->verticalScrollBar(), nullptr, this, nullptr);
    m_watched = area;
    if (area)
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownView::_onScrolled);
}

MarkdownView::Span MarkdownView::_visibleSpan() const
{
    if (QScrollArea *area = _scrollArea()) {
        const QWidget *viewport = area->viewport();
        // In the view's own coordinates: scrolled down by 300, the span starts at 300. Without a
        // scroll area the span below has no end, so _measureVisible() goes through the whole
        // document at once.
        const double top = mapFrom(viewport, QPoint(0, 0)).y();
        return {top, top + viewport->height()};
    }
    return {0, std::numeric_limits<double>::infinity()};
}

MarkdownView::Span MarkdownView::_spanAround(double viewports) const
{
    const Span visible = _visibleSpan();
    // With viewports = 2, a viewport 800 high gets 1600 on each side, and one 200 high gets the
    // minimum of 600.
    const double margin = std::max(600.0, (visible.bottom - visible.top) * viewports);
    return {visible.top - margin, visible.bottom + margin};
}

int MarkdownView::layoutAt(int width)
{
    _setWidth(width);
    _commit();
    return m_height;
}

bool MarkdownView::isRefined() const
{
    return m_laidOutWidth >= 0 && m_heights.measuredCount() == m_heights.count();
}

bool MarkdownView::holdsLayout(int index) const
{
    return index >= 0 && index < int(m_items.size()) && m_items[size_t(index)] != nullptr;
}

void MarkdownView::_setWidth(int width)
{
    if (width == m_laidOutWidth)
        return;
    _watchScrollArea();
    // The block at the top of the viewport now, placed at the old width. An
    // anchor kept from an earlier scroll may point past its own block by
    // now (its height was an estimate then), and a block reflowed above
    // the one the reader sees would move it.
    if (m_laidOutWidth >= 0)
        _captureAnchor();
    // The old height is kept only when every block was measured, so heightForWidth() can give it
    // back for that width. -1 matches no column, since column widths are never negative.
    m_previous = isRefined() && hasAllBlocks() ? std::pair(m_columnWidth, m_height) : std::pair(-1.0, 0);
    m_laidOutWidth = width;
    m_columnWidth = std::max(0.0, std::min<double>(width, m_maxWidth));
    // Existing items stay but were laid out for the old width. With their heights forgotten,
    // _ready() and _measureVisible() lay them out again before use.
    m_heights.forgetAll();
    for (int i = 0; i < m_heights.count(); ++i)
        m_heights.setEstimate(i, estimateMarkdownBlock(m_blocks[i], m_shapes[i], m_fontSize, m_columnWidth));
    m_refineNext = 0;
    _measureVisible();
    m_height = int(std::ceil(_columnHeight()));
    // Queued, because this can run inside heightForWidth() or a paint, where changing the geometry
    // at once would call back into the layout in progress.
    _queueCommit();
}

double MarkdownView::_columnHeight() const
{
    const double blocks = m_heights.total();
    if (m_pendingChars == 0)
        return blocks;
    // Room for the part still being read, at the head's height per
    // character (or a plain paragraph's, without a head).
    const qsizetype head = m_markdown.size() - m_pendingChars;
    // A head of 50,000 characters that is 10,000 pixels high, with 250,000 characters pending,
    // gives 10,000 + 50,000 = 60,000.
    if (head > 0 && blocks > 0)
        return blocks + blocks * double(m_pendingChars) / double(head);
    // Characters times 0.52 font sizes, divided by the column width, give lines of 1.75 font sizes
    // each. At size 16 and a column of 728, 1000 characters come to 320 pixels.
    return blocks + double(m_pendingChars) * 0.52 * m_fontSize * m_fontSize * 1.75 / std::max(1.0, m_columnWidth);
}

MarkdownBlockItem &MarkdownView::_item(int index)
{
    std::unique_ptr<MarkdownBlockItem> &slot = m_items[size_t(index)];
    if (slot)
        return *slot;
    // Items are made on first use and listed in m_alive, so _dropFar() and _placeWidgets() need
    // not walk the whole document.
    slot = makeMarkdownBlockItem(m_blocks[index], m_context);
    m_alive.append(index);
    bool formulas = m_blocks[index].type == MdType::math;
    for (const MarkdownBlockItem::Text &text : slot->texts())
        formulas = formulas || text.text->hasFormulas();
    // Only a document with formulas reaches the typesetter (and its engine).
    if (formulas) {
        // Stays set when the item is dropped, so _onFormulasTypeset() still knows which heights
        // depend on formulas.
        m_hasFormulas[index] = true;
        if (!m_watchingFormulas) {
            m_watchingFormulas = true;
            connect(&MathTypesetter::instance(), &MathTypesetter::typeset, this, &MarkdownView::_onFormulasTypeset);
        }
    }
    return *slot;
}

// Lays the block out at the current column width, making its item if needed. The result tells the
// caller whether a commit is due.
bool MarkdownView::_measure(int index)
{
    MarkdownBlockItem &item = _item(index);
    const double height = item.layout(m_columnWidth);
    return m_heights.setMeasured(index, {item.above(), height, item.below()});
}

// Returns the item laid out for the current width, making or measuring it if necessary. Commits
// are only queued here: _commit() can free items through _dropFar(), while callers such as
// paintEvent() are still using the reference. The index must be in range.
MarkdownBlockItem &MarkdownView::_ready(int index) const
{
    auto *self = const_cast<MarkdownView *>(this);
    if (m_laidOutWidth < 0)
        self->_setWidth(width());
    if (!m_heights.isMeasured(index)) {
        if (self->_measure(index))
            self->_queueCommit();
    } else if (!m_items[size_t(index)]) {
        // Dropped earlier: laid out again at the same width, to the same height.
        self->_item(index).layout(m_columnWidth);
        self->_queueCommit();
    }
    return *m_items[size_t(index)];
}

bool MarkdownView::_measureVisible()
{
    if (m_laidOutWidth < 0 || m_blocks.isEmpty())
        return false;
    if (m_anchor.block < 0)
        _captureAnchor();
    const Span visible = _visibleSpan();
    const double height = visible.bottom - visible.top;
    const int count = m_heights.count();
    bool changed = false;
    // Measuring blocks above the anchor moves the anchor: look again until
    // the viewport, placed by the anchor, holds only measured blocks.
    for (;;) {
        // The viewport follows the anchor: when blocks above it grow by 40, top moves down by 40
        // too. Another round needs a newly measured block, so the loop comes to an end.
        double top = visible.top;
        if (m_anchor.block >= 0)
            top = m_heights.top(m_anchor.block) + m_anchor.offset;
        const double bottom = top + height;
        bool measured = false;
        for (int i = m_heights.indexAt(top); i < count && m_heights.start(i) < bottom; ++i) {
            if (!m_heights.isMeasured(i)) {
                changed = _measure(i) || changed;
                measured = true;
            }
        }
        if (!measured)
            break;
    }
    if (m_heights.measuredCount() < count)
        m_refine.start();
    return changed;
}

void MarkdownView::_captureAnchor()
{
    // Without a scroll area there is no position to hold, and the anchor stays unset.
    m_anchor = {};
    if (m_blocks.isEmpty() || !_scrollArea())
        return;
    const Span visible = _visibleSpan();
    int first = m_heights.indexAt(visible.top);
    // Not a block whose box lies wholly above, its spacing below showing.
    if (first + 1 < m_heights.count() && m_heights.top(first) + m_heights.height(first) <= visible.top)
        ++first;
    // What the reader has seen stays still: the first measured block on
    // screen, else the one at the top.
    int anchor = first;
    for (int i = first; i < m_heights.count() && m_heights.top(i) < visible.bottom; ++i) {
        if (m_heights.isMeasured(i)) {
            anchor = i;
            break;
        }
    }
    // The offset is how far the viewport's top lies below the anchor's top: 1000 and 900 give 100.
    // It is negative when the anchor begins further down the screen.
    m_anchor = {anchor, visible.top - m_heights.top(anchor)};
}

void MarkdownView::_restoreAnchor()
{
    QScrollArea *area = _scrollArea();
    if (!area || m_anchor.block < 0 || m_anchor.block >= m_heights.count())
        return;
    // If the anchor's top went from 900 to 940 with an offset of 100, the viewport should start at
    // 1040, so the bar moves by 40.
    const double wanted = m_heights.top(m_anchor.block) + m_anchor.offset;
    const int delta = int(std::lround(wanted - _visibleSpan().top));
    if (delta == 0)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // setValue() signals at once; the flag keeps _onScrolled() from taking this move for the
    // reader's and capturing a new anchor.
    m_adjusting = true;
    bar->setValue(bar->value() + delta);
    m_adjusting = false;
}

void MarkdownView::_queueCommit()
{
    if (m_commitQueued)
        return;
    // However many changes come before the event loop runs again, they share one queued commit.
    m_commitQueued = true;
    QMetaObject::invokeMethod(this, &MarkdownView::_commit, Qt::QueuedConnection);
}

void MarkdownView::_commit()
{
    // Cleared first, so that a change made during the commit can queue another. m_committing
    // blocks re-entry: the layout requests sent below can reach event(), which calls this method.
    m_commitQueued = false;
    if (m_committing || m_laidOutWidth < 0)
        return;
    m_committing = true;
    const int height = int(std::ceil(_columnHeight()));
    if (height != m_height) {
        // Set before updateGeometry(), because the layout then asks heightForWidth(), which
        // answers with m_height.
        m_height = height;
        updateGeometry();
        // The scroll range follows before the anchor is put back.
        if (_scrollArea()) {
            for (int round = 0; round < 3; ++round)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
    // The order matters: the restored scroll position decides which items are far, and only the
    // items left after that get their widgets placed.
    _restoreAnchor();
    _dropFar();
    _placeWidgets();
    update();
    m_committing = false;
}

void MarkdownView::_refineSlice()
{
    if (m_laidOutWidth < 0)
        return;
    if (m_anchor.block < 0)
        _captureAnchor();
    QElapsedTimer timer;
    timer.start();
    const int count = m_heights.count();
    bool changed = false;
    // Near the viewport first, so a short scroll finds its blocks ready.
    const Span near = _spanAround(1);
    for (int i = m_heights.indexAt(near.top); i < count && m_heights.start(i) < near.bottom; ++i) {
        if (!m_heights.isMeasured(i))
            changed = _measure(i) || changed;
        // Checked after each block, so a single slow block can overrun the slice.
        if (timer.nsecsElapsed() > refineSliceNs)
            break;
    }
    // Then the rest of the document, in order.
    for (int seen = 0; seen < count && m_heights.measuredCount() < count && timer.nsecsElapsed() <= refineSliceNs;
         ++seen) {
        // m_refineNext goes on where the last slice stopped and wraps round, because
        // _onFormulasTypeset() can forget heights behind it. seen limits the walk to one turn.
        if (m_refineNext >= count)
            m_refineNext = 0;
        const int i = m_refineNext++;
        if (!m_heights.isMeasured(i))
            changed = _measure(i) || changed;
    }
    if (changed)
        _commit();
    else
        _dropFar();
    if (m_heights.measuredCount() < count)
        m_refine.start();
}

void MarkdownView::_dropFar()
{
    if (!_scrollArea())
        return;
    // Never narrower than the span _refineSlice() prepares, so items made ready close by are not
    // freed again at once. The measured heights stay, so freeing an item moves nothing.
    const Span keep = _spanAround(2);
    // Backwards, because removeAt() shifts the entries that follow.
    for (qsizetype a = m_alive.size() - 1; a >= 0; --a) {
        const int i = m_alive[a];
        if (m_heights.start(i + 1) >= keep.top && m_heights.start(i) <= keep.bottom)
            continue;
        if (i == m_selection.item)
            continue;
        m_items[size_t(i)].reset();
        m_alive.removeAt(a);
    }
}

void MarkdownView::_onScrolled()
{
    if (m_adjusting || m_laidOutWidth < 0)
        return;
    // The reader moved: what is on screen now is what stays still.
    _captureAnchor();
    if (_measureVisible())
        _commit();
    else
        _dropFar();
}

int MarkdownView::heightForWidth(int width) const
{
    // The first width asked for becomes the layout width, so this const call can set up the whole
    // layout.
    if (m_laidOutWidth < 0)
        const_cast<MarkdownView *>(this)->_setWidth(width);
    const double column = std::max(0.0, std::min<double>(width, m_maxWidth));
    // Widths beyond m_maxWidth share a column: with a maximum of 720, both 800 and 1000 give the
    // same height.
    if (width == m_laidOutWidth || column == m_columnWidth)
        return m_height;
    if (column == m_previous.first)
        return m_previous.second;
    // A layout trying widths out: an estimate, so the measured heights at
    // the width the view has stay.
    if (m_probe.first != column) {
        double total = 0;
        for (int i = 0; i < m_heights.count(); ++i) {
            const ColumnHeights::Extent extent = estimateMarkdownBlock(m_blocks[i], m_shapes[i], m_fontSize, column);
            total += extent.above + extent.height + extent.below;
        }
        // Scaled to make room for text still unread: an estimate of 5000 at the new column, with a
        // total of 10,000 and a _columnHeight() of 60,000, gives 30,000. Only the last column
        // tried is remembered.
        m_probe = {column, int(std::ceil(total * _columnHeight() / std::max(1.0, m_heights.total())))};
    }
    return m_probe.second;
}

QSize MarkdownView::sizeHint() const
{
    const int width = int(m_maxWidth);
    return {width, heightForWidth(width)};
}

QSize MarkdownView::minimumSizeHint() const
{
    return {0, 0};
}

void MarkdownView::_placeWidgets()
{
    const double left = _columnLeft();
    for (const int i : std::as_const(m_alive)) {
        if (QWidget *widget = m_items[size_t(i)]->widget()) {
            widget->setGeometry(QRectF(left, m_heights.top(i), m_columnWidth, m_heights.height(i)).toRect());
            widget->show();
        }
    }
}

void MarkdownView::resizeEvent(QResizeEvent *)
{
    if (width() != m_laidOutWidth)
        _setWidth(width());
    // _setWidth() only queues its commit, so the widgets are moved to the new column now.
    _placeWidgets();
}

void MarkdownView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _watchScrollArea();
    if (m_laidOutWidth >= 0 && _measureVisible())
        _queueCommit();
}

bool MarkdownView::event(QEvent *event)
{
    // An image changed its height (a drag, a picture read).
    if (event->type() == QEvent::LayoutRequest && m_laidOutWidth >= 0) {
        // The height kept for the previous width was added up from block heights that no longer
        // hold.
        m_previous = {-1, 0};
        if (m_anchor.block < 0)
            _captureAnchor();
        // These items exist already, so _measure() adds nothing to m_alive while the loop walks
        // it.
        for (const int i : std::as_const(m_alive)) {
            if (m_items[size_t(i)]->widget())
                _measure(i);
        }
        _commit();
    }
    return QWidget::event(event);
}

void MarkdownView::_onFormulasTypeset()
{
    if (m_laidOutWidth < 0)
        return;
    m_previous = {-1, 0};
    if (m_anchor.block < 0)
        _captureAnchor();
    bool changed = false;
    for (int i = 0; i < m_heights.count(); ++i) {
        if (!m_hasFormulas[i])
            continue;
        if (m_items[size_t(i)]) {
            if (m_items[size_t(i)]->refreshFormulas())
                changed = _measure(i) || changed;
        } else {
            // Measured with the formulas as they were: measured again.
            m_heights.forget(i);
            m_refine.start();
        }
    }
    if (changed)
        _commit();
}

QRectF MarkdownView::blockRect(int index) const
{
    if (index < 0 || index >= m_heights.count() || m_laidOutWidth < 0)
        return {};
    // Measured first, so the rectangle holds the block's real height and not an estimate.
    _ready(index);
    return {_columnLeft(), m_heights.top(index), m_columnWidth, m_heights.height(index)};
}

QList<MarkdownAnchor> MarkdownView::anchors() const
{
    QList<MarkdownAnchor> anchors;
    if (m_laidOutWidth < 0)
        return anchors;
    const QPointF global = mapToGlobal(QPointF(0, 0));
    const double left = _columnLeft();
    anchors.reserve(m_heights.count());
    for (int i = 0; i < m_heights.count(); ++i) {
        MarkdownAnchor anchor;
        anchor.block = m_blocks[i];
        // Screen coordinates as of this call, with estimates for unmeasured blocks; scrolling or
        // measuring puts them out of date. No block is laid out here, which keeps the call cheap
        // on long documents.
        anchor.rect = QRectF(left, m_heights.top(i), m_columnWidth, m_heights.height(i)).translated(global);
        if (hasText(m_blocks[i])) {
            // The callback may outlive the view, so it holds a QPointer and gives 0 once the view
            // is gone. The block is laid out only when the callback is used.
            anchor.textPositionAt = [view = QPointer<const MarkdownView>(this), i](QPointF point) {
                return view ? view->_textPositionAt(i, point) : 0;
            };
        }
        anchors.append(std::move(anchor));
    }
    return anchors;
}

int MarkdownView::_textPositionAt(int index, QPointF globalPoint) const
{
    const QList<MarkdownBlockItem::Text> texts = _ready(index).texts();
    if (texts.isEmpty())
        return 0;
    // Only the first text counts, which in a table is its first cell.
    const QPointF origin = mapToGlobal(blockRect(index).topLeft()) + texts.first().origin;
    return texts.first().text->layout().positionAt(globalPoint - origin);
}

QPointF MarkdownView::_textOrigin(int item, int text) const
{
    return blockRect(item).topLeft() + _ready(item).texts().value(text).origin;
}

std::optional<MarkdownView::Hit> MarkdownView::_textAt(QPointF point, bool nearest) const
{
    if (m_blocks.isEmpty() || m_laidOutWidth < 0)
        return std::nullopt;
    const int index = m_heights.indexAt(point.y());
    const QList<MarkdownBlockItem::Text> texts = _ready(index).texts();
    const QRectF box = blockRect(index);
    for (int t = 0; t < texts.size(); ++t) {
        const QPointF origin = box.topLeft() + texts[t].origin;
        // The point has to lie on the text's own rectangle. With nearest, a block holding a single
        // text also takes points beside it; a table with several cells does not.
        const QRectF rect(origin, texts[t].text->layout().size());
        if (rect.contains(point) || (nearest && texts.size() == 1 && point.y() <= box.bottom()))
            return Hit{index, t, texts[t].text->layout().positionAt(point - origin)};
    }
    return std::nullopt;
}

void MarkdownView::paintEvent(QPaintEvent *event)
{
    if (m_laidOutWidth != width())
        _setWidth(width());
    QPainter painter(this);
    const QRectF exposed = event->rect();
    const QColor highlight = Pal::accentTint();
    for (int i = m_heights.indexAt(exposed.top()); i < m_heights.count(); ++i) {
        // Laid out here when the paint comes before the idle slice does.
        const MarkdownBlockItem &item = _ready(i);
        const QRectF box = blockRect(i);
        if (box.top() > exposed.bottom())
            break;
        if (box.height() <= 0)
            continue;
        painter.save();
        // Keeps code that is scrolled sideways within 2 pixels of its box. The save and restore
        // around it also undo the pens and fonts that items set.
        painter.setClipRect(box.adjusted(-2, -2, 2, 2));
        item.paint(painter, box);
        const QList<MarkdownBlockItem::Text> texts = item.texts();
        // Drawn after the item's background and before the text, so the highlight covers the one
        // and not the other.
        if (m_spoken && m_spoken->block == i && !texts.isEmpty())
            paintSpokenRange(painter, texts[0].text->layout(), box.topLeft() + texts[0].origin, m_spokenDisplay, 0.36);
        for (int t = 0; t < texts.size(); ++t) {
            // A text that isn't selected gets 0 and 0: equal ends stand for an empty selection.
            const bool selected = m_selection.item == i && m_selection.text == t;
            texts[t].text->layout().paint(painter, box.topLeft() + texts[t].origin,
                                          selected ? m_selection.anchor : 0, selected ? m_selection.cursor : 0,
                                          highlight);
        }
        painter.restore();
    }
}

void MarkdownView::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<Hit> hit = _textAt(event->position(), false);
    const Selection before = m_selection;
    m_selection = {};
    if (hit) {
        // A press on text starts an empty selection there. Even when it stays empty, its item
        // tells mouseReleaseEvent() that the press was on text.
        m_selection = {hit->item, hit->text, hit->position, hit->position};
        m_selecting = true;
    }
    if (before.anchor != before.cursor)
        update();
}

void MarkdownView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        // Positions come from the text the drag began in, even when the pointer has left it, so a
        // selection never spans two blocks or two cells.
        const QPointF origin = _textOrigin(m_selection.item, m_selection.text);
        const auto &texts = _ready(m_selection.item).texts();
        m_selection.cursor = texts[m_selection.text].text->layout().positionAt(event->position() - origin);
        update();
        return;
    }
    // A pointing hand over links and playable videos.
    bool clickable = false;
    if (const std::optional<Hit> hit = _textAt(event->position(), false)) {
        const auto &texts = _ready(hit->item).texts();
        const BlockText *text = texts[hit->text].text;
        const QPointF origin = _textOrigin(hit->item, hit->text);
        const int position = text->layout().positionAt(event->position() - origin);
        // positionAt gives the nearest boundary: look at the character on
        // either side under the pointer.
        clickable = text->spans().isLinkAt(position) || (position > 0 && text->spans().isLinkAt(position - 1));
    } else if (!m_blocks.isEmpty() && m_laidOutWidth >= 0) {
        const int index = m_heights.indexAt(event->position().y());
        clickable = _ready(index).isClickable(event->position() - blockRect(index).topLeft());
    }
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MarkdownView::mouseReleaseEvent(QMouseEvent *event)
{
    m_selecting = false;
    // The distance is across plus down: a move of (3, 2) counts as 5 and is a drag, not a click.
    if (event->button() != Qt::LeftButton || (event->position() - m_pressPoint).manhattanLength() > 4)
        return;
    if (m_selection.item >= 0) {
        const auto &texts = _ready(m_selection.item).texts();
        const BlockText *text = texts[m_selection.text].text;
        const QPointF local = event->position() - _textOrigin(m_selection.item, m_selection.text);
        const int position = text->layout().positionAt(local);
        // The character under the pointer: the one after the boundary when
        // the pointer is right of the boundary's x, else the one before.
        for (int candidate : {position, position - 1}) {
            if (candidate < 0)
                continue;
            // positionAt() gives a boundary even for a pointer well past the end of a line.
            // Testing the character's own box, slightly widened, keeps such a click from opening
            // the link nearby.
            const QList<QRectF> boxes = text->layout().selectionBoxes(candidate, candidate + 1);
            if (!boxes.isEmpty() && boxes.first().adjusted(-1, -4, 1, 4).contains(local)) {
                if (const std::optional<QUrl> url = text->spans().urlAt(candidate))
                    openWebUrl(*url);
                return;
            }
        }
        return;
    }
    if (!m_blocks.isEmpty() && m_laidOutWidth >= 0) {
        const int index = m_heights.indexAt(event->position().y());
        // The press hit no text, so the item gets the click, in coordinates relative to its box.
        _ready(index).click(event->position() - blockRect(index).topLeft());
    }
}

void MarkdownView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked(event->globalPosition());
}

void MarkdownView::wheelEvent(QWheelEvent *event)
{
    // Sideways scrolling of wide code and formulas; the rest goes to the
    // scrolling area around the view.
    QPoint delta = event->angleDelta();
    // With Shift the vertical wheel scrolls sideways: a step of -120 becomes x = -120, and the
    // halved, negated value moves the content on by 60.
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPoint(delta.y(), 0);
    if (delta.x() != 0 && !m_blocks.isEmpty() && m_laidOutWidth >= 0) {
        const int index = m_heights.indexAt(event->position().y());
        // At the end of its range scrollBy() returns false, and the event is passed on to the
        // page.
        if (blockRect(index).contains(event->position()) && _ready(index).scrollBy(-delta.x() / 2.0)) {
            update(blockRect(index).toAlignedRect());
            event->accept();
            return;
        }
    }
    event->ignore();
}

QString MarkdownView::selectedText() const
{
    if (m_selection.item < 0 || m_selection.anchor == m_selection.cursor)
        return {};
    const auto &texts = _ready(m_selection.item).texts();
    const QString &text = texts[m_selection.text].text->layout().text();
    const int from = std::min(m_selection.anchor, m_selection.cursor);
    const int to = std::max(m_selection.anchor, m_selection.cursor);
    QString selected = text.mid(from, to - from);
    // The layout's text breaks lines with the Unicode line separator; the copied text gets plain
    // newlines.
    selected.replace(QChar::LineSeparator, u'\n');
    return selected;
}

void MarkdownView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void MarkdownView::contextMenuEvent(QContextMenuEvent *event)
{
    if (selectedText().isEmpty())
        return;
    QMenu menu(this);
    menu.addAction(trPair(u"复制"_s, u"Copy"_s), this,
                   [this] { QApplication::clipboard()->setText(selectedText()); });
    menu.exec(event->globalPos());
}

void MarkdownView::setSpokenRange(const std::optional<SpokenBlock> &spoken)
{
    if (spoken == m_spoken)
        return;
    m_spoken = spoken;
    if (m_spoken && m_spoken->block >= 0 && m_spoken->block < m_blocks.size()) {
        // The incoming offsets count characters of the spoken text, while painting needs those of
        // the displayed text. Converting once per change keeps the parsing out of paintEvent(). An
        // index outside the document is not converted.
        const QList<InlineRun> runs = parseInline(m_blocks[m_spoken->block].text);
        const SpokenRange &range = m_spoken->range;
        m_spokenDisplay = range;
        // The last argument is false for both starts and true for both ends; keep the pairs alike.
        m_spokenDisplay.start = speechToDisplayOffset(runs, range.start, false);
        m_spokenDisplay.end = speechToDisplayOffset(runs, range.end, true);
        m_spokenDisplay.wordStart = speechToDisplayOffset(runs, range.wordStart, false);
        m_spokenDisplay.wordEnd = speechToDisplayOffset(runs, range.wordEnd, true);
    }
    update();
}
