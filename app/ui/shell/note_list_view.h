#pragma once

#include "app/ui/home/note_list_model.h"
#include "app/ui/shell/row_offsets.h"

#include <QAbstractItemView>
#include <memory>
#include <optional>

class NoteRowMetrics;

// The scrolling rows of the note list. Rows are painted, not built as
// widgets, and laid out only where they change: each row's height is kept
// with the sums above it (RowOffsets), so rows arriving from the store, or
// a click, cost the same in a library of any size. A row shows its
// more-actions button while the pointer is over it or its menu is open;
// documents can be dragged out (the drag carries the note).
class NoteListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit NoteListView(NoteListModel *model, QWidget *parent = nullptr);
    ~NoteListView() override;

    NoteListModel *noteModel() const { return m_model; }

    // The row whose menu is open (its more button stays shown).
    void setMenuOpenRow(std::optional<QString> uuid);
    const std::optional<QString> &menuOpenUuid() const { return m_menuOpenUuid; }
    // The row being dragged (painted faded), if any.
    const std::optional<QString> &draggedUuid() const { return m_draggedUuid; }
    int hoveredRow() const { return m_hoveredRow; }

    // Where the more-actions button of a row sits, in viewport coordinates.
    static QRect moreButtonRect(const QRect &rowRect);
    // Heights and fonts of the rows, for the list's current font.
    const NoteRowMetrics &metrics() const;
    // The height of a row: its own once its note was read, else the height it
    // had when last read, else the average height of the first rows.
    int rowHeight(int row) const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;

Q_SIGNALS:
    // A click on a row (not on its more button).
    void rowClicked(int row);
    // The row's menu is asked for at globalPos (secondary click, or the more
    // button's bottom-right corner 4 px down).
    void menuRequested(int row, const QPoint &globalPos);

protected:
    // Rows are not selected through the view, nor moved through by keys.
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }

    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void updateGeometries() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int _fallbackRowHeight = 84;
    static constexpr int _scrollStep = 20;

    // The height row's note asks for at the viewport's width; the row must
    // be read.
    int _measuredHeight(int row) const;
    // Lays every row out again: read rows at their own heights, the others
    // at the average of the first rows.
    void _forgetHeights();
    // Takes the heights of the read rows among first..last, keeping the row
    // at the top where it is.
    void _measure(int first, int last);
    void _setHovered(int row);
    void _startDrag(int row);

    NoteListModel *m_model;
    RowOffsets m_offsets;
    int m_measuredWidth = -1;
    int m_hoveredRow = -1;
    int m_pressedRow = -1;
    bool m_pressOnMore = false;
    QPoint m_pressPos;
    std::optional<QString> m_menuOpenUuid;
    std::optional<QString> m_draggedUuid;
    mutable std::unique_ptr<NoteRowMetrics> m_metrics;
};
