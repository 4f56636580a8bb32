#pragma once

#include "app/ui/reader/lightbox_zoom.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

// A figure of the paper full screen over the window: the image fitted on a
// white card, zoomed by double click or wheel (1 to 5 times) and, zoomed,
// moved by dragging it, with a close
// button and the caption while the chrome shows. A click outside the image,
// the close button or Escape closes it; a click on the image closes it
// unless it is zoomed, when it shows or hides the chrome instead.
class PaperImageLightbox : public QWidget {
    Q_OBJECT
public:
    // Covers host's window; deletes itself when closed.
    static PaperImageLightbox *open(QWidget *host, const QString &file, const QString &caption);

    const LightboxZoom &zoom() const { return m_zoom; }
    bool chromeVisible() const { return m_chrome; }
    QString caption() const { return m_caption; }
    // The fitted image's rectangle before zoom.
    QRectF imageRect() const;
    // What a single or a double tap at point does (a click waits for the
    // double-click interval to tell them apart).
    void tapAt(QPointF point);
    void doubleTapAt(QPointF point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PaperImageLightbox(QWidget *window, QImage image, QString caption);
    void _setChrome(bool visible);
    void _place();

    QImage m_image;
    QString m_caption;
    LightboxZoom m_zoom;
    bool m_chrome = true;
    bool m_skipRelease = false;
    // A press that may become a drag of the zoomed image, and the drag.
    QPointF m_pressAt;
    QPointF m_dragAt;
    bool m_panning = false;
    QTimer *m_tapTimer = nullptr;
    QPointF m_tapPoint;
    QPushButton *m_close = nullptr;
    QScrollArea *m_captionPanel = nullptr;
};
