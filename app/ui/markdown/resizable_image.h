#pragma once

#include "app/data/markdown/markdown_blocks.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// One image of a document at a fraction of the width it is given, aligned
// left, centred or right. When the host passes onChanged, a click selects
// it: a toolbar aligns it left or centred and a handle at its bottom-right
// corner drags its width; the host is told the fraction (rounded to 5 %)
// and the alignment. A missing picture shows "Image not found:" and its
// name, and turns into the picture when synchronisation brings the file.
class ResizableImage : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(double fraction, MdAlign align)>;

    // The widget's width is the width the fraction 1.0 stands for.
    ResizableImage(const QString &file, std::optional<double> pct, MdAlign align, ChangeCallback onChanged,
                   QWidget *parent = nullptr);
    ~ResizableImage() override;

    // A new stored state from the host for the same view.
    void update(const QString &file, std::optional<double> pct, MdAlign align);

    bool isSelected() const { return m_selected; }
    bool isBroken() const { return m_broken; }
    std::optional<double> aspect() const { return m_aspect; }
    // The picture's (or placeholder's) box inside the widget.
    QRectF imageRect() const;
    // "79%": the percentage the toolbar shows.
    QString percentLabel() const;
    QToolButton *alignButton(MdAlign align) const;
    QWidget *resizeHandle() const { return m_handle; }
    QWidget *toolbar() const { return m_toolbar; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Steps of a drag of the handle (also driven by its mouse events).
    void beginDrag();
    void dragBy(double dx);
    void endDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _loadAspect();
    void _onSyncRevision();
    void _commit(std::optional<MdAlign> align = std::nullopt);
    void _setSelected(bool selected);
    void _refreshControls();
    double _effWidth() const;
    double _effPct() const;
    QSizeF _placeholderSize() const;
    QString _placeholderText() const;
    const QPixmap &_picture(const QSize &size) const;

    QString m_file;
    std::optional<double> m_pct;
    MdAlign m_align;
    ChangeCallback m_onChanged;
    std::optional<double> m_aspect;
    std::optional<double> m_drag;
    bool m_selected = false;
    bool m_broken = false;
    int m_reload = 0;
    QWidget *m_toolbar = nullptr;
    QToolButton *m_alignLeft = nullptr;
    QToolButton *m_alignCenter = nullptr;
    QLabel *m_percent = nullptr;
    QWidget *m_handle = nullptr;
    mutable QPixmap m_scaled;
    mutable QString m_scaledKey;
};
