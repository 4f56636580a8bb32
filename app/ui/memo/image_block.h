#pragma once

#include "app/ui/memo/block_controller.h"
#include "app/ui/theme/rebuildable.h"

#include <QPixmap>
#include <QWidget>

class QAbstractButton;

// An image block of the memo editor: the picture at a share of the width it
// is given (left-aligned, height from the block's aspect ratio), or the
// broken-image placeholder when the file is missing or unreadable. While
// selected it has an accent border and a toolbar to shrink, grow or delete
// it. It only asks; the editor applies the change.
class ImageBlock : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    explicit ImageBlock(BlockController *block, QWidget *parent = nullptr);

    // Stops reading the controller; call before the controller goes away.
    void detach() { m_block = nullptr; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Reads the block's picture and size again. A picture that failed to
    // load is tried again, so it returns once the file is readable.
    void refresh();
    // Whether a picture is shown (false: the placeholder).
    bool showsPicture() const { return !m_picture.isNull(); }
    // The picture's box inside the widget.
    QRectF boxRect() const;

    QAbstractButton *shrinkButton() const { return m_shrink; }
    QAbstractButton *growButton() const { return m_grow; }
    QAbstractButton *deleteButton() const { return m_delete; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void rebuild() override;

Q_SIGNALS:
    void tapped();
    void scaleRequested(double factor);
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeToolbar();

    BlockController *m_block = nullptr;
    bool m_selected = false;
    QPixmap m_picture;
    QString m_picturePath;
    QWidget *m_toolbar = nullptr;
    QAbstractButton *m_shrink = nullptr;
    QAbstractButton *m_grow = nullptr;
    QAbstractButton *m_delete = nullptr;
};
