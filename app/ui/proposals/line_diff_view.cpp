/*
 * Shows a computed diff as a flat, read-only list. The model keeps the lines and answers text,
 * font, height and colours by role; the delegate paints a row from those roles, with the
 * selection's colours taking over; the view joins the two and turns selected rows into clipboard
 * text. The markers are part of the row text, so what is painted, measured and copied is the same
 * string.
 */
#include "app/ui/proposals/line_diff_view.h"

#include "app/ui/theme/color_opacity.h"
#include "app/ui/theme/pal.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

// 12.5 logical pixels at a line height of 1.55.
constexpr double _fontPx = 12.5;
constexpr double _lineHeight = 1.55;
constexpr int _padding = 8;

// Paints a row itself: its background (the selection's, else the colour of
// its kind) and its text. Styles draw an item's own background only where no
// style sheet rule shapes the item, so the row colours would depend on the
// style in force.
class DiffRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Unchanged rows carry no background, so their colour is invalid, the fill is skipped and
        // the view shows through.
        const QColor background = selected ? Pal::accentTint() : index.data(Qt::BackgroundRole).value<QColor>();
        if (background.isValid())
            painter->fillRect(option.rect, background);
        // The view paints many rows with one painter; restoring keeps font and pen from leaking
        // into the next.
        painter->save();
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->setPen(selected ? Pal::textStrong() : index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(option.rect.adjusted(_padding, 0, -_padding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
        // Counts the padding that paint takes off at both sides, 16 pixels in all.
        return {metrics.horizontalAdvance(index.data().toString()) + 2 * _padding,
                index.data(Qt::SizeHintRole).toSize().height()};
    }
};

} // namespace

DiffLineModel::DiffLineModel(QList<DiffLine> lines, QObject *parent)
    : QAbstractListModel(parent)
    , m_lines(std::move(lines))
    , m_font(QFontDatabase::systemFont(QFontDatabase::FixedFont))
    , m_rowHeight(int(std::ceil(_fontPx * _lineHeight)))
{
    // 12.5 pixels at 96 dpi are 9.375 points; the row height is 12.5 * 1.55 = 19.375, rounded up
    // to 20.
    m_font.setPointSizeF(_fontPx * 72.0 / 96.0);
}

QString DiffLineModel::rowText(const DiffLine &line)
{
    // Each marker is two characters long, so the line texts align in the fixed font.
    switch (line.kind) {
    case DiffLineKind::Removed:
        return u"− "_s + line.text;
    case DiffLineKind::Added:
        return u"+ "_s + line.text;
    case DiffLineKind::Same:
        break;
    }
    return u"  "_s + line.text;
}

int DiffLineModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DiffLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const DiffLine &line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return rowText(line);
    case Qt::FontRole:
        return m_font;
    case Qt::SizeHintRole:
        // Only the height counts here: the delegate measures the width from the text.
        return QSize(-1, m_rowHeight);
    case Qt::ForegroundRole:
        if (line.kind == DiffLineKind::Removed)
            return Pal::danger();
        return line.kind == DiffLineKind::Added ? Pal::codeString() : Pal::text();
    case Qt::BackgroundRole:
        if (line.kind == DiffLineKind::Removed)
            return Pal::dangerBg();
        if (line.kind == DiffLineKind::Added)
            return withOpacity(Pal::codeString(), 0.14);
        return {};
    default:
        return {};
    }
}

LineDiffView::LineDiffView(QList<DiffLine> lines, QWidget *parent)
    : QListView(parent)
    , m_model(new DiffLineModel(std::move(lines), this))
{
    setObjectName(u"LineDiffView"_s);
    setModel(m_model);
    setItemDelegate(new DiffRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(u"QListView { background: transparent; }"_s);
}

void LineDiffView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QModelIndexList rows = selectionModel()->selectedRows();
        // The selection needn't come in row order; sorting restores the diff's order, so picking
        // row 5 and then row 2 copies row 2 first.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        QStringList texts;
        for (const QModelIndex &row : std::as_const(rows))
            texts.append(row.data().toString());
        QApplication::clipboard()->setText(texts.join(u'\n'));
        // Stops here because the base class answers Copy with the current item alone.
        return;
    }
    QListView::keyPressEvent(event);
}
