/*
 * Shows one picture over a whole window and turns mouse, wheel and key input into zooming,
 * panning, toggling the chrome or closing. Painting and hit testing share the fitted rectangle
 * from imageRect and the transform in m_zoom, so a click is mapped back through that transform
 * before it is compared with the rectangle. A release only starts m_tapTimer; tapAt runs when it
 * expires, unless a double click stops it first. The close button and the caption are child
 * widgets, so zooming leaves them alone.
 */
#include "app/ui/reader/paper_image_lightbox.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/widgets/line_glyph.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr int kOuterMargin = 12;
constexpr int kInnerMargin = 6;
} // namespace

// Returns null when the file can't be read as an image, so no empty overlay appears. The box
// deletes itself on close, so a caller must not use the plain pointer after that.
PaperImageLightbox *PaperImageLightbox::open(QWidget *host, const QString &file, const QString &caption)
{
    QImage image(file);
    if (image.isNull())
        return nullptr;
    auto *box = new PaperImageLightbox(host->window(), std::move(image), caption);
    box->show();
    box->raise();
    // Escape reaches keyPressEvent only while the box has the focus.
    box->setFocus();
    return box;
}

PaperImageLightbox::PaperImageLightbox(QWidget *window, QImage image, QString caption)
    : QWidget(window)
    , m_image(std::move(image))
    , m_caption(std::move(caption))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // A child widget outside a layout isn't resized with its parent, so eventFilter follows the
    // window's resizes.
    window->installEventFilter(this);
    m_tapTimer = new QTimer(this);
    m_tapTimer->setSingleShot(true);
    m_tapTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_tapTimer, &QTimer::timeout, this, [this] { tapAt(m_tapPoint); });

    m_close = new QPushButton(this);
    m_close->setIcon(LineGlyph::icon(LineGlyphKind::Close, Qt::white, 22));
    m_close->setIconSize(QSize(22, 22));
    m_close->setFixedSize(40, 40);
    m_close->setToolTip(trPair(u"关闭"_s, u"Close"_s));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(u"QPushButton{background:rgba(0,0,0,153);border-radius:20px;border:0}"_s);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    // A blank caption creates no panel, hence the null tests in _place and _setChrome.
    if (!trimText(m_caption).isEmpty()) {
        m_captionPanel = new QScrollArea(this);
        m_captionPanel->setFrameShape(QFrame::NoFrame);
        m_captionPanel->setWidgetResizable(true);
        m_captionPanel->setStyleSheet(u"QScrollArea{background:rgba(18,18,22,204);border-radius:10px}"_s);
        auto *label = new QLabel(trimText(m_caption));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setMargin(10);
        label->setStyleSheet(u"color:#EAEAF0;font-size:12.5px;background:transparent"_s);
        m_captionPanel->setWidget(label);
        m_captionPanel->viewport()->setAutoFillBackground(false);
    }
    _place();
}

QRectF PaperImageLightbox::imageRect() const
{
    // Both margins are taken off each side, 18 in all. In a 1036 x 736 window the area is 1000 x
    // 700; a 500 x 500 image is enlarged to 700 x 700 and, centred, starts at (168, 18).
    const QRectF area = QRectF(rect()).adjusted(kOuterMargin + kInnerMargin, kOuterMargin + kInnerMargin,
                                                -(kOuterMargin + kInnerMargin), -(kOuterMargin + kInnerMargin));
    QSizeF size = m_image.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    QRectF fitted(QPointF(0, 0), size);
    fitted.moveCenter(area.center());
    return fitted;
}

void PaperImageLightbox::_place()
{
    m_close->move(width() - 14 - m_close->width(), 10);
    if (m_captionPanel) {
        // The panel is as high as the wrapped text plus 4, up to 160; a longer caption scrolls
        // inside it.
        const int height = std::min(160, m_captionPanel->widget()->heightForWidth(width() - 28) + 4);
        m_captionPanel->setGeometry(14, this->height() - 14 - height, width() - 28, height);
    }
}

void PaperImageLightbox::_setChrome(bool visible)
{
    m_chrome = visible;
    m_close->setVisible(visible);
    if (m_captionPanel)
        m_captionPanel->setVisible(visible);
}

void PaperImageLightbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 200));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set after the dimming is painted, so that the dimming covers the widget at any zoom while
    // the card and the image move together.
    painter.setTransform(m_zoom.transform());
    const QRectF image = imageRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(image.adjusted(-kInnerMargin, -kInnerMargin, kInnerMargin, kInnerMargin), 8, 8);
    painter.drawImage(image, m_image);
}

void PaperImageLightbox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressAt = m_dragAt = event->position();
        m_panning = false;
    }
    QWidget::mousePressEvent(event);
}

void PaperImageLightbox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_zoom.scale() <= 1.0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF at = event->position();
    // Small jitter during a click must not count as a drag. With a drag distance of 10, a move of
    // (4, 3) is 7 and ignored; at (8, 4) it is 12 and panning starts, by the full (8, 4) because
    // m_dragAt is still the press point.
    if (!m_panning && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!m_panning) {
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
    }
    m_zoom.panBy(at - m_dragAt);
    m_dragAt = at;
    update();
}

void PaperImageLightbox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_skipRelease) {
        m_skipRelease = false;
        return;
    }
    // The end of a drag is no tap: the image stays where it was moved.
    if (m_panning) {
        m_panning = false;
        unsetCursor();
        return;
    }
    m_tapPoint = event->position();
    m_tapTimer->start();
}

void PaperImageLightbox::tapAt(QPointF position)
{
    // imageRect is in coordinates before zoom, the click in those of the widget. With a transform
    // that only doubles, a click at (300, 200) is tested as (150, 100).
    const QPointF point = m_zoom.transform().inverted().map(position);
    if (!imageRect().contains(point)) {
        close();
        return;
    }
    if (m_zoom.tapOnImage() == LightboxZoom::TapOutcome::Close)
        close();
    else
        _setChrome(!m_chrome);
}

void PaperImageLightbox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click's release already came; the second one's belongs to
    // the double click.
    m_skipRelease = true;
    // Without this the first click would still act as a tap and could close the box.
    m_tapTimer->stop();
    doubleTapAt(event->position());
}

void PaperImageLightbox::doubleTapAt(QPointF point)
{
    m_zoom.doubleTap(point);
    update();
}

void PaperImageLightbox::wheelEvent(QWheelEvent *event)
{
    // The factors are inverse to each other, so a step in and a step out cancel unless a zoom
    // limit was reached.
    m_zoom.zoomBy(event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15, event->position());
    update();
}

void PaperImageLightbox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

bool PaperImageLightbox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _place();
    }
    // The resize is only observed here; the window still handles it itself.
    return QWidget::eventFilter(watched, event);
}
