/*
 * Shows parsed Markdown as a column of block items and handles painting, selection, links and
 * read-aloud marks for them. The constructor turns each block into one item, so an index means the
 * same block in m_blocks, m_items, m_tops and m_heights. _relayout() fills the last two; painting,
 * hit testing and anchors() then find blocks through _itemAt() and blockRect(). m_laidOutWidth
 * records the width those numbers belong to, as a height query may lay the blocks out at a width
 * the view does not have. Widgets follow the numbers only when _placeWidgets() runs afterwards.
 */
#include "app/ui/markdown_view.h"

#include "app/common/tr.h"
#include "app/ui/block_text.h"
#include "app/ui/math_typesetter.h"
#include "app/ui/pal.h"
#include "app/ui/spoken_range_painter.h"
#include "app/ui/web_url.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

using namespace Qt::StringLiterals;

MarkdownView::MarkdownView(const QString &markdown, double fontSize, double maxWidth, Qt::Alignment alignment,
                           ImageStyleCallback onImageStyle, QWidget *parent)
    : QWidget(parent)
    , m_markdown(markdown)
    , m_fontSize(fontSize)
    , m_maxWidth(maxWidth)
    , m_alignment(alignment)
    , m_blocks(parseMarkdownBlocks(markdown))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    MarkdownItemContext context{fontSize, std::move(onImageStyle), this};
    m_items.reserve(size_t(m_blocks.size()));
    bool hasFormulas = false;
    for (const MdBlock &block : std::as_const(m_blocks)) {
        m_items.push_back(makeMarkdownBlockItem(block, context));
        // Texts are searched only until the first formula is found, but items are still made for
        // the blocks after it.
        hasFormulas = hasFormulas || block.type == MdType::math;
        if (!hasFormulas) {
            for (const MarkdownBlockItem::Text &text : m_items.back()->texts())
                hasFormulas = hasFormulas || text.text->hasFormulas();
        }
    }
    // Only a document with formulas reaches the typesetter (and its engine).
    if (hasFormulas)
        connect(&MathTypesetter::instance(), &MathTypesetter::typeset, this, &MarkdownView::_onFormulasTypeset);
}

MarkdownView::~MarkdownView() = default;

double MarkdownView::_columnLeft() const
{
    // The column may stem from a layout wider than the view, hence the floor at 0. With a view of
    // 1000 and a column of 720 the left edge is 140.
    if (m_alignment & Qt::AlignHCenter)
        return std::max(0.0, (width() - m_columnWidth) / 2);
    return 0;
}

int MarkdownView::layoutAt(int width)
{
    _relayout(width);
    return m_height;
}

void MarkdownView::_relayout(int width)
{
    m_laidOutWidth = width;
    m_columnWidth = std::max(0.0, std::min<double>(width, m_maxWidth));
    m_tops.resize(qsizetype(m_items.size()));
    m_heights.resize(qsizetype(m_items.size()));
    double y = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        MarkdownBlockItem &item = *m_items[i];
        // Margins add up and do not collapse: a block with above 8, height 100 and below 12 gets
        // top 8 and leaves y at 120 for the next.
        y += item.above();
        const double height = item.layout(m_columnWidth);
        m_tops[qsizetype(i)] = y;
        m_heights[qsizetype(i)] = height;
        y += height + item.below();
    }
    m_height = int(std::ceil(y));
}

int MarkdownView::heightForWidth(int width) const
{
    // The last layout serves as a cache for one width. A different width overwrites m_tops and
    // m_heights, which is why resizeEvent() and paintEvent() compare m_laidOutWidth with the real
    // width.
    if (width != m_laidOutWidth)
        const_cast<MarkdownView *>(this)->_relayout(width);
    return m_height;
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
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (QWidget *widget = m_items[i]->widget()) {
            widget->setGeometry(QRectF(left, m_tops[qsizetype(i)], m_columnWidth, m_heights[qsizetype(i)]).toRect());
            widget->show();
        }
    }
}

void MarkdownView::resizeEvent(QResizeEvent *)
{
    if (width() != m_laidOutWidth) {
        const int before = m_height;
        _relayout(width());
        // A changed height must be told to the host layout; an equal one would only cost it
        // another pass.
        if (m_height != before)
            updateGeometry();
    }
    // Also needed when the laid-out width already fits: a height query may have computed this
    // layout without placing the widgets.
    _placeWidgets();
}

bool MarkdownView::event(QEvent *event)
{
    // An image changed its height (a drag, a picture read).
    if (event->type() == QEvent::LayoutRequest) {
        // The width need not have changed, so a width check as in heightForWidth() would keep the
        // stale heights; the layout is forced.
        _relayout(width());
        _placeWidgets();
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void MarkdownView::_onFormulasTypeset()
{
    bool changed = false;
    // refreshFormulas() stands left of the || so that it runs for each item, even after one has
    // changed.
    for (const auto &item : m_items)
        changed = item->refreshFormulas() || changed;
    if (!changed)
        return;
    _relayout(width());
    _placeWidgets();
    updateGeometry();
    update();
}

QRectF MarkdownView::blockRect(int index) const
{
    // Before the first layout m_tops is empty, so each index gives an empty rectangle.
    if (index < 0 || index >= m_tops.size())
        return {};
    return {_columnLeft(), m_tops[index], m_columnWidth, m_heights[index]};
}

QList<MarkdownAnchor> MarkdownView::anchors() const
{
    QList<MarkdownAnchor> anchors;
    if (m_laidOutWidth < 0 || m_tops.size() != qsizetype(m_items.size()))
        return anchors;
    const QPointF global = mapToGlobal(QPointF(0, 0));
    anchors.reserve(m_tops.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        MarkdownAnchor anchor;
        anchor.block = m_items[i]->block();
        anchor.rect = blockRect(int(i)).translated(global);
        const QList<MarkdownBlockItem::Text> texts = m_items[i]->texts();
        if (!texts.isEmpty()) {
            const InlineTextLayout *layout = &texts.first().text->layout();
            const QPointF origin = anchor.rect.topLeft() + texts.first().origin;
            // The function holds a bare pointer to the item's layout and the origin of this
            // moment, so it must not outlive the view, and a move or new layout makes its answers
            // outdated.
            anchor.textPositionAt = [layout, origin](QPointF point) { return layout->positionAt(point - origin); };
        }
        anchors.append(std::move(anchor));
    }
    return anchors;
}

int MarkdownView::_itemAt(double y) const
{
    // The last item whose box starts at or above y.
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    // Tops 0, 50, 120 with y 60: the bound is index 2, the result 1. The gap after a block counts
    // to that block, and a y above the first gives 0. With no items it is 0 as well, so a caller
    // must check before indexing.
    return std::max(0, int(it - m_tops.cbegin()) - 1);
}

QPointF MarkdownView::_textOrigin(int item, int text) const
{
    return blockRect(item).topLeft() + m_items[size_t(item)]->texts().value(text).origin;
}

std::optional<MarkdownView::Hit> MarkdownView::_textAt(QPointF point, bool nearest) const
{
    if (m_items.empty() || m_tops.isEmpty())
        return std::nullopt;
    const int index = _itemAt(point.y());
    const QRectF box = blockRect(index);
    const QList<MarkdownBlockItem::Text> texts = m_items[size_t(index)]->texts();
    for (int t = 0; t < texts.size(); ++t) {
        const QPointF origin = box.topLeft() + texts[t].origin;
        const QRectF rect(origin, texts[t].text->layout().size());
        // nearest lets a block's sole text catch points beside it, down to the block's bottom
        // edge.
        if (rect.contains(point) || (nearest && texts.size() == 1 && point.y() <= box.bottom()))
            return Hit{index, t, texts[t].text->layout().positionAt(point - origin)};
    }
    return std::nullopt;
}

void MarkdownView::paintEvent(QPaintEvent *event)
{
    if (m_laidOutWidth != width())
        _relayout(width());
    QPainter painter(this);
    const QRectF exposed = event->rect();
    const QColor highlight = Pal::accentTint();
    for (int i = _itemAt(exposed.top()); i < int(m_items.size()); ++i) {
        const QRectF box = blockRect(i);
        if (box.top() > exposed.bottom())
            break;
        if (box.height() <= 0)
            continue;
        painter.save();
        painter.setClipRect(box.adjusted(-2, -2, 2, 2));
        m_items[size_t(i)]->paint(painter, box);
        const QList<MarkdownBlockItem::Text> texts = m_items[size_t(i)]->texts();
        // The tints go on after the item's own painting and before its texts, which keeps the
        // letters on top. Only the first text of a block is marked.
        if (m_spoken && m_spoken->block == i && !texts.isEmpty())
            paintSpokenRange(painter, texts[0].text->layout(), box.topLeft() + texts[0].origin, m_spokenDisplay, 0.36);
        for (int t = 0; t < texts.size(); ++t) {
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
    // Other buttons leave the selection alone, so the context menu still has something to copy.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<Hit> hit = _textAt(event->position(), false);
    const Selection before = m_selection;
    m_selection = {};
    if (hit) {
        m_selection = {hit->item, hit->text, hit->position, hit->position};
        m_selecting = true;
    }
    // Only an old visible highlight needs erasing; the new selection is still empty.
    if (before.anchor != before.cursor)
        update();
}

void MarkdownView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        // A drag stays in the text where it began: positionAt() is asked relative to that text's
        // origin even when the pointer is over another block.
        const QPointF origin = _textOrigin(m_selection.item, m_selection.text);
        const auto &texts = m_items[size_t(m_selection.item)]->texts();
        m_selection.cursor = texts[m_selection.text].text->layout().positionAt(event->position() - origin);
        update();
        return;
    }
    // A pointing hand over links and playable videos.
    bool clickable = false;
    if (const std::optional<Hit> hit = _textAt(event->position(), false)) {
        const auto &texts = m_items[size_t(hit->item)]->texts();
        const BlockText *text = texts[hit->text].text;
        const QPointF origin = _textOrigin(hit->item, hit->text);
        const int position = text->layout().positionAt(event->position() - origin);
        // positionAt gives the nearest boundary: look at the character on
        // either side under the pointer.
        clickable = text->spans().isLinkAt(position) || (position > 0 && text->spans().isLinkAt(position - 1));
    } else if (!m_items.empty() && !m_tops.isEmpty()) {
        const int index = _itemAt(event->position().y());
        clickable = m_items[size_t(index)]->isClickable(event->position() - blockRect(index).topLeft());
    }
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MarkdownView::mouseReleaseEvent(QMouseEvent *event)
{
    m_selecting = false;
    // More than 4 pixels of travel, across plus down, is a drag and follows no link: 3 right and 2
    // down make 5.
    if (event->button() != Qt::LeftButton || (event->position() - m_pressPoint).manhattanLength() > 4)
        return;
    // A press that hit text left its item here; only presses outside text are passed to the item's
    // click().
    if (m_selection.item >= 0) {
        const auto &texts = m_items[size_t(m_selection.item)]->texts();
        const BlockText *text = texts[m_selection.text].text;
        const QPointF local = event->position() - _textOrigin(m_selection.item, m_selection.text);
        const int position = text->layout().positionAt(local);
        // The character under the pointer: the one after the boundary when
        // the pointer is right of the boundary's x, else the one before.
        for (int candidate : {position, position - 1}) {
            if (candidate < 0)
                continue;
            const QList<QRectF> boxes = text->layout().selectionBoxes(candidate, candidate + 1);
            if (!boxes.isEmpty() && boxes.first().adjusted(-1, -4, 1, 4).contains(local)) {
                if (const std::optional<QUrl> url = text->spans().urlAt(candidate))
                    openWebUrl(*url);
                return;
            }
        }
        return;
    }
    if (!m_items.empty() && !m_tops.isEmpty()) {
        const int index = _itemAt(event->position().y());
        m_items[size_t(index)]->click(event->position() - blockRect(index).topLeft());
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
    // Shift turns the vertical wheel sideways: a notch of (0, 120) becomes (120, 0) and scrolls by
    // -60.
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPoint(delta.y(), 0);
    if (delta.x() != 0 && !m_items.empty() && !m_tops.isEmpty()) {
        const int index = _itemAt(event->position().y());
        if (blockRect(index).contains(event->position()) && m_items[size_t(index)]->scrollBy(-delta.x() / 2.0)) {
            update(blockRect(index).toAlignedRect());
            event->accept();
            return;
        }
    }
    // An ignored event travels on to the parent widget, so vertical turns and blocks that refuse
    // scrollBy() can still move the page.
    event->ignore();
}

QString MarkdownView::selectedText() const
{
    if (m_selection.item < 0 || m_selection.anchor == m_selection.cursor)
        return {};
    const auto &texts = m_items[size_t(m_selection.item)]->texts();
    const QString &text = texts[m_selection.text].text->layout().text();
    const int from = std::min(m_selection.anchor, m_selection.cursor);
    const int to = std::max(m_selection.anchor, m_selection.cursor);
    QString selected = text.mid(from, to - from);
    // U+2028, a break inside one laid-out text, becomes an ordinary newline for pasting.
    selected.replace(QChar::LineSeparator, u'\n');
    return selected;
}

void MarkdownView::keyPressEvent(QKeyEvent *event)
{
    // Without a selection the key goes on to QWidget, so a parent may use it.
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
    // The selection is read when the entry is chosen; exec() returns only after the menu has
    // closed, so the menu can live on the stack.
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
        // The offsets arrive counted in spoken text, but paintSpokenRange() needs displayed ones;
        // converting here, once per change, spares parsing at each paint. A block index out of
        // range leaves m_spokenDisplay as it was, unread, since paintEvent() finds no item with
        // that index.
        const QList<InlineRun> runs = parseInline(m_blocks[m_spoken->block].text);
        const SpokenRange &range = m_spoken->range;
        m_spokenDisplay = range;
        m_spokenDisplay.start = speechToDisplayOffset(runs, range.start, false);
        m_spokenDisplay.end = speechToDisplayOffset(runs, range.end, true);
        m_spokenDisplay.wordStart = speechToDisplayOffset(runs, range.wordStart, false);
        m_spokenDisplay.wordEnd = speechToDisplayOffset(runs, range.wordEnd, true);
    }
    update();
}
