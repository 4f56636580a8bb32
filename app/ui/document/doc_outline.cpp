/*
 * Keeps one clickable row widget per heading and scrolls the list so that the row of the shared
 * active index stays in sight. Headings come in through the constructor or setHeadings; _syncRows
 * then matches the number of rows to them and fills in texts and mark. A change of the notifier
 * runs _follow, which moves the mark and, when the row is not fully in view, animates the scroll
 * bar to the offset from followOffset. Clicks go the other way: a row calls its closure, which
 * looks up the heading's offset and hands it to the host.
 */
#include "app/ui/document/doc_outline.h"

#include "app/common/tr.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/display_text.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One heading's row.
class OutlineRow final : public QWidget {
public:
    OutlineRow(QWidget *parent, std::function<void()> onClick)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    void setHeading(const MdHeading &heading)
    {
        m_heading = heading;
        setToolTip(plainToolTip(heading.text));
        // The level sets the font size and so the row's height; the layout has to ask for the size
        // again.
        updateGeometry();
        update();
    }
    void setActive(bool active)
    {
        if (active == m_active)
            return;
        m_active = active;
        update();
    }
    bool isActive() const { return m_active; }
    QSize sizeHint() const override
    {
        // The 16 is the list's left and right margin of 8 each. Level 1 gives 5 + 13 * 1.35 + 5 =
        // 27.55, rounded up to 28 so that the line is not cut.
        return {DocOutline::panelWidth - 16, int(std::ceil(5 + _size() * 1.35 + 5))};
    }
    // No least width: a row may get narrower than its hint, and paintEvent then elides the text.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        if (m_active || m_pressed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_pressed ? Pal::rule() : Pal::cardAlt());
            painter.drawRoundedRect(box, 5, 5);
        }
        if (m_active)
            painter.fillRect(QRectF(box.left(), box.top() + 1, 2, box.height() - 2), Pal::accentText());
        const double indent = (m_heading.level - 1) * 12.0;
        QFont font = lookFont(_size(), m_heading.level == 1 ? 600 : 400);
        painter.setFont(font);
        painter.setPen(m_active ? Pal::accentText() : Pal::text());
        const QRectF text = box.adjusted(indent + 6, 5, -6, -5);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(m_heading.text, Qt::ElideRight, text.width()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the click. The callback runs last, after the pressed
        // state is cleared, since it leads into the host's code.
        const bool click = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        if (click)
            m_onClick();
    }

private:
    double _size() const { return m_heading.level == 1 ? 13 : m_heading.level == 2 ? 12.5 : 12; }

    MdHeading m_heading;
    std::function<void()> m_onClick;
    bool m_active = false;
    bool m_pressed = false;
};

} // namespace

std::optional<double> DocOutline::followOffset(double rowTop, double rowHeight, double areaHeight, double rowOffset,
                                               double maxScroll)
{
    if (rowTop >= 0 && rowTop + rowHeight <= areaHeight)
        return std::nullopt;
    // With an area of 400, a row of 27 and rowOffset 900, the target is 900 - 0.3 * 373 = 788.1; a
    // row at offset 50 would go negative and gets 0. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    return std::clamp(rowOffset - 0.3 * (areaHeight - rowHeight), 0.0, std::max(0.0, maxScroll));
}

DocOutline::DocOutline(QList<MdHeading> headings, ValueNotifier<int> *activeIndex,
                       std::function<void(qsizetype)> onJump, QWidget *parent)
    : QWidget(parent)
    , m_headings(std::move(headings))
    , m_activeIndex(activeIndex)
    , m_onJump(std::move(onJump))
{
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setContentsMargins(16, 14, 12, 8);
    column->addWidget(m_title);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(m_area);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(8, 0, 8, 24);
    m_listLayout->setSpacing(1);
    // Rows are inserted before this stretch, which keeps a short list at the top.
    m_listLayout->addStretch(1);
    m_area->setWidget(m_list);
    column->addWidget(m_area, 1);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(160);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_area->verticalScrollBar()->setValue(qRound(value.toDouble())); });
    // The notifier stays the host's and may be null; once it is destroyed, the QPointer reads as
    // null and no row is active.
    if (m_activeIndex)
        connect(m_activeIndex, &ValueNotifierBase::changed, this, &DocOutline::_follow);
    _syncRows();
    _restyle();
}

bool DocOutline::isFollowing() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

int DocOutline::activeRow() const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (static_cast<const OutlineRow *>(m_rows[i])->isActive())
            return i;
    }
    return -1;
}

void DocOutline::setHeadings(const QList<MdHeading> &headings)
{
    m_headings = headings;
    // Updates the mark but does not scroll; that waits for the next change of the active index.
    _syncRows();
}

void DocOutline::_syncRows()
{
    while (m_rows.size() < m_headings.size()) {
        const int index = int(m_rows.size());
        // The closure holds the row's index, not its heading, because rows are reused: after
        // setHeadings the same row jumps to the new heading's offset.
        auto *row = new OutlineRow(m_list, [this, index] {
            if (index < m_headings.size() && m_onJump)
                m_onJump(m_headings[index].offset);
        });
        m_listLayout->insertWidget(index, row);
        m_rows.append(row);
    }
    // Surplus rows go from the end, so the indexes held by the remaining rows stay right.
    while (m_rows.size() > m_headings.size())
        delete m_rows.takeLast();
    const int active = m_activeIndex ? m_activeIndex->value() : -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *row = static_cast<OutlineRow *>(m_rows[i]);
        row->setHeading(m_headings[i]);
        row->setActive(i == active);
    }
}

void DocOutline::_restyle()
{
    QFont font = lookFont(11, 400);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Pal::meta());
    m_title->setPalette(palette);
    m_title->setText(trPair(u"目录"_s, u"Outline"_s));
    QPalette page = m_area->palette();
    page.setColor(QPalette::Window, Pal::page());
    m_area->setPalette(page);
    m_area->viewport()->setPalette(page);
    m_list->setPalette(page);
}

void DocOutline::_follow()
{
    const int active = m_activeIndex ? m_activeIndex->value() : -1;
    // Marks come before the early returns, so an index of -1 clears the old mark and a hidden
    // outline is still up to date.
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<OutlineRow *>(m_rows[i])->setActive(i == active);
    if (active < 0 || active >= m_rows.size())
        return;
    QWidget *row = m_rows[active];
    if (!row->isVisible() || !m_area->isVisible())
        return;
    // Measured from the visible top, so it is negative for a row scrolled off above; row->y()
    // below is the place in the list, whatever the scroll position.
    const double top = row->mapTo(m_area->viewport(), QPoint(0, 0)).y();
    const std::optional<double> target = followOffset(top, row->height(), m_area->viewport()->height(),
                                                      row->y(), m_area->verticalScrollBar()->maximum());
    if (!target)
        return;
    // Restarting from the bar's present value lets a new target take over halfway through a scroll
    // without a jump.
    m_animation->stop();
    m_animation->setStartValue(double(m_area->verticalScrollBar()->value()));
    m_animation->setEndValue(*target);
    m_animation->start();
}
