#pragma once

#include "app/ui/desktop/note_list_model.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <memory>
#include <optional>
#include <vector>

class NoteRowMetrics;

// The scrolling rows of the note list. Rows are painted, not built as
// widgets, so a long library scrolls and opens quickly. A row shows its
// more-actions button while the pointer is over it or its menu is open;
// documents can be dragged out (the drag carries the note).
class NoteListView : public QListView {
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

Q_SIGNALS:
    // A click on a row (not on its more button).
    void rowClicked(int row);
    // The row's menu is asked for at globalPos (secondary click, or the more
    // button's bottom-right corner 4 px down).
    void menuRequested(int row, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int _fallbackRowHeight = 84;

    void _forgetHeights();
    void _rowsRead(int first, int last);
    void _layOutKeepingTopRow();
    void _setHovered(int row);
    void _startDrag(int row);

    NoteListModel *m_model;
    int m_hoveredRow = -1;
    int m_pressedRow = -1;
    bool m_pressOnMore = false;
    QPoint m_pressPos;
    std::optional<QString> m_menuOpenUuid;
    std::optional<QString> m_draggedUuid;
    mutable std::unique_ptr<NoteRowMetrics> m_metrics;
    // Heights of rows as last read, by row (0 = never read), for the width
    // of the viewport.
    mutable std::vector<quint16> m_knownHeights;
    int m_assumedHeight = _fallbackRowHeight;
};
