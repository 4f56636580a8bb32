#pragma once

#include "app/data/notes/note_doc.h"
#include "app/ui/theme/rebuildable.h"

#include <QWidget>

// The marker cell in front of a list item, 24 wide and one text line high:
// a check box for a to-do item (a click asks to toggle it), a dot for a
// bullet, the item's number and "." for an ordered item. Text blocks have none.
class BlockMarker : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    explicit BlockMarker(QWidget *parent = nullptr);

    // number: what an ordered item shows.
    void setMarker(BlockKind kind, bool checked, int number);
    BlockKind kind() const { return m_kind; }
    // The text an ordered item shows ("3."); empty for the other kinds.
    QString numberText() const;

    QSize sizeHint() const override;
    void rebuild() override { update(); }

Q_SIGNALS:
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    BlockKind m_kind = BlockKind::Text;
    bool m_checked = false;
    int m_number = 0;
};
