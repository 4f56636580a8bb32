/*
 * Shows Markdown as scaled paper sheets in a scroll area. Text is parsed into blocks, _relayout
 * measures them at the fixed page width, and _rebuildPages paginates them and replaces the
 * scrolled content with one Sheet per slice. The sheets share the blocks with the preview, so a
 * fresh layout that leaves the heights nearly as they were needs just a repaint. A width or axis
 * change goes straight to _rebuildPages, while formulas typeset later come back through _relayout.
 * In the horizontal axis the wheel and the arrows drive the scroll bar, whose signals in turn
 * decide which arrows show.
 */
#include "app/ui/export/export_preview.h"

#include "app/ui/export/export_block.h"
#include "app/ui/markdown/math_typesetter.h"
#include "app/ui/theme/pal.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int kGap = 4;
const QColor kLabel(0x9E, 0x9E, 0xA4);
} // namespace

// One paper sheet scaled to the on-screen page width, with a 4 px gap around.
class ExportPreview::Sheet : public QWidget {
public:
    Sheet(std::vector<std::shared_ptr<ExportBlock>> blocks, ExportPageSlice slice, int number, int count,
          double pageWidth, QWidget *parent)
        : QWidget(parent)
        , m_blocks(std::move(blocks))
        , m_slice(std::move(slice))
        , m_number(number)
        , m_count(count)
        , m_scale(pageWidth / ExportPageGeometry::width)
        , m_height(exportPageHeight(m_slice))
    {
        setObjectName(u"export-page-"_s + QString::number(number - 1));
        // The gap is on both sides, so a page width of 320 gives sheets 328 px wide, and papers
        // stand 8 px apart without any row spacing. _step relies on this.
        setFixedSize(qRound(pageWidth) + 2 * kGap, qRound(m_height * m_scale) + 2 * kGap);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF sheet(kGap, kGap, width() - 2 * kGap, height() - 2 * kGap);
        // A soft shadow below the paper.
        for (int i = 3; i >= 1; --i)
            painter.fillRect(sheet.translated(0, i).adjusted(-i / 2.0, 0, i / 2.0, i / 2.0), QColor(0, 0, 0, 0x22 / i));
        painter.fillRect(sheet, Qt::white);

        painter.translate(sheet.topLeft());
        painter.scale(m_scale, m_scale);
        painter.save();
        // A block cut at the page's end shows down to the cut; one running
        // on from the page before starts where that page cut it.
        painter.setClipRect(QRectF(ExportPageGeometry::marginX, ExportPageGeometry::marginY,
                                   ExportPageGeometry::contentWidth,
                                   m_slice.cut ? m_slice.total : m_height - 2 * ExportPageGeometry::marginY));
        // Moving up by skip puts the part shown on the page before above the clip. Only a page's
        // first block can be entered midway and only its last one cut, so whole block heights
        // place the ones between.
        painter.translate(ExportPageGeometry::marginX, ExportPageGeometry::marginY - m_slice.skip);
        for (int index : m_slice.indices) {
            const ExportBlock &block = *m_blocks[size_t(index)];
            block.paint(painter);
            painter.translate(0, block.height());
        }
        // Lifts the clip and the block offsets but keeps the page scale: the number below is drawn
        // in the bottom margin, outside the clip.
        painter.restore();
        if (m_count >= 2) {
            // About 3.4 mm type, its box ending 8 mm above the paper's edge.
            QFont font = painter.font();
            font.setPixelSize(13);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            painter.setFont(font);
            painter.setPen(kLabel);
            const double bottom = m_height - 8 * ExportPageGeometry::unitsPerMm;
            painter.drawText(QRectF(0, bottom - 16, ExportPageGeometry::width, 16), Qt::AlignHCenter | Qt::AlignBottom,
                             QString::number(m_number) + u" / "_s + QString::number(m_count));
        }
    }

private:
    std::vector<std::shared_ptr<ExportBlock>> m_blocks;
    // Must stay declared before m_height, which is computed from this member once the slice has
    // been moved into it.
    ExportPageSlice m_slice;
    int m_number;
    int m_count;
    double m_scale;
    double m_height;
};

namespace {

QToolButton *_arrow(const QString &glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(glyph);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(32, 32);
    button->setStyleSheet(u"QToolButton { background: %1; color: %2; border: none; border-radius: 16px; "
                          "font-size: 18px; }"_s.arg(Pal::cardAlt().name(), Pal::text().name()));
    return button;
}

} // namespace

ExportPreview::ExportPreview(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_left(_arrow(u"‹"_s, this))
    , m_right(_arrow(u"›"_s, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport, so that the stretches around the pages can centre
    // them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { _updateArrows(); });
    // The range can still change after _rebuildPages has returned, when the new content is laid
    // out, so the arrows follow it too.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _updateArrows(); });
    connect(m_left, &QAbstractButton::clicked, this, [this] { _step(-1); });
    connect(m_right, &QAbstractButton::clicked, this, [this] { _step(+1); });
    // Formulas arrive typeset later and change their blocks' heights.
    connect(&MathTypesetter::instance(), &MathTypesetter::typeset, this, [this] { _relayout(); });
}

ExportPreview::~ExportPreview() = default;

QList<double> ExportPreview::blockHeights() const
{
    QList<double> heights;
    for (const auto &block : m_blocks)
        heights.append(block->height());
    return heights;
}

QString ExportPreview::pageOpening(int page) const
{
    // A blank page has no indices, so there is no first block to ask.
    if (page < 0 || page >= m_pages.size() || m_pages[page].indices.isEmpty())
        return {};
    const ExportPageSlice &slice = m_pages[page];
    return m_blocks[size_t(slice.indices.first())]->lineFrom(slice.skip);
}

void ExportPreview::setInputs(const QString &markdown, double pageWidth, Axis axis)
{
    // m_markdown starts out empty, so without m_hasText a first call with an empty document could
    // look unchanged and show no page.
    const bool newText = !m_hasText || markdown != m_markdown;
    const bool newAxis = axis != m_axis;
    const bool newWidth = pageWidth != m_pageWidth;
    m_markdown = markdown;
    m_hasText = true;
    m_pageWidth = pageWidth;
    m_axis = axis;
    if (newText) {
        m_blocks.clear();
        for (const MdBlock &block : parseMarkdownBlocks(markdown))
            m_blocks.push_back(std::make_shared<ExportBlock>(block));
        _relayout();
        return;
    }
    // Blocks are laid out at the fixed content width, so a new on-screen width needs new sheets
    // but no _relayout.
    if (newAxis || newWidth)
        _rebuildPages();
    if (newAxis)
        m_scroll->horizontalScrollBar()->setValue(0);
}

void ExportPreview::_relayout()
{
    // With no pages yet, even an empty document has to get its one blank page.
    bool changed = m_pages.isEmpty();
    double gapAbove = 0;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        ExportBlock *block = m_blocks[i].get();
        // The order matters: each block takes the gap below the one before it, read after that
        // one's layout, and the first takes 0. The flag marks the last item of a run of list
        // items; bullets followed by numbered items count as one run.
        block->setNeighbours(gapAbove, _isListItem(i) && !_isListItem(i + 1));
        const double before = block->height();
        // Blocks are laid out at the page's fixed width; changes of half a
        // unit or less are layout jitter, not new content.
        if (std::abs(block->layout(ExportPageGeometry::contentWidth) - before) > 0.5)
            changed = true;
        gapAbove = block->gapBelow();
    }
    if (changed)
        _rebuildPages();
    else if (QWidget *content = m_scroll->widget())
        content->update();
}

bool ExportPreview::_isListItem(size_t index) const
{
    // _relayout also asks about the index after the last block, so a list that ends the document
    // still has a last item.
    if (index >= m_blocks.size())
        return false;
    const MdType type = m_blocks[index]->type();
    return type == MdType::bullet || type == MdType::ordered || type == MdType::todo;
}

void ExportPreview::_rebuildPages()
{
    QList<ExportBlockFit> fits;
    for (const auto &block : m_blocks)
        fits.append({block->height(), block->gapAbove(), block->gapBelow(), block->pageBreaks(), block->roomBelow()});
    m_pages = paginateExport(fits);
    auto *content = new QWidget;
    QBoxLayout *row;
    if (m_axis == Axis::horizontal) {
        row = new QHBoxLayout(content);
        row->setContentsMargins(16, 12, 16, 12);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        row = new QVBoxLayout(content);
        row->setContentsMargins(0, 12, 0, 12);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    row->setSpacing(0);
    row->addStretch(1);
    for (qsizetype i = 0; i < m_pages.size(); ++i)
        row->addWidget(new Sheet(m_blocks, m_pages[i], int(i) + 1, int(m_pages.size()), m_pageWidth, content),
                       0, Qt::AlignCenter);
    row->addStretch(1);
    // Read before the swap, so that a rebuild caused by a late formula leaves the reader near the
    // same place; the bars hold the values within their range.
    const int horizontalValue = m_scroll->horizontalScrollBar()->value();
    const int verticalValue = m_scroll->verticalScrollBar()->value();
    // takeWidget hands ownership of the old content back, so deleting it here frees it together
    // with its sheets.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->horizontalScrollBar()->setValue(horizontalValue);
    m_scroll->verticalScrollBar()->setValue(verticalValue);
    _placeArrows();
}

void ExportPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeArrows();
}

void ExportPreview::_placeArrows()
{
    const int y = (height() - m_left->height()) / 2;
    m_left->move(4, y);
    m_right->move(width() - m_right->width() - 4, y);
    // The arrows are siblings of the scroll area and must lie above it to be seen and clicked.
    m_left->raise();
    m_right->raise();
    _updateArrows();
}

void ExportPreview::_updateArrows()
{
    // An arrow shows only while it can move the pages; a hidden one lets the
    // pointer through to the pages below it.
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    const bool paged = m_axis == Axis::horizontal && m_pages.size() >= 2;
    m_left->setVisible(paged && bar->value() > 1);
    m_right->setVisible(paged && bar->maximum() > 0 && bar->value() < bar->maximum() - 1);
}

void ExportPreview::_step(int direction)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // One step is one sheet with its gaps: at a page width of 320, value 100 goes to 428. The
    // clamp stops the move at either end.
    const int target = std::clamp(bar->value() + direction * (qRound(m_pageWidth) + 8), 0, bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is set, so the animation sets out from the bar's current value.
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ExportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && m_axis == Axis::horizontal) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel deltas are used where the device reports them. Otherwise the angle units count as
        // pixels, so a common wheel notch down (-120) scrolls 120 px towards the later pages.
        const int vertical = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() : wheel->pixelDelta().y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // Purely sideways scrolling, and pages that all fit, are left to the scroll area's own
        // handling.
        if (vertical == 0 || bar->maximum() <= 0)
            return false;
        bar->setValue(std::clamp(bar->value() - vertical, 0, bar->maximum()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
