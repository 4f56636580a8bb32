/*
 * Shows one picture at a fraction of the widget's width and lets the user change that fraction and
 * the alignment. The live fraction is m_drag: sizes, percentage and painting derive from it, while
 * m_pct merely remembers what the host last stored. A drag or toolbar click ends in _commit, which
 * tells the host; a new alignment takes effect when the host answers through update(). Beside this
 * runs the broken state, set when the file cannot be read or decoded and cleared by a new file or
 * a sync revision.
 */
#include "app/ui/markdown/resizable_image.h"

#include "app/common/tr.h"
#include "app/sync/sync_service.h"
#include "app/ui/theme/pal.h"
#include "app/ui/markdown/resizable_image_sizing.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>

using namespace Qt::StringLiterals;
namespace Sizing = ResizableImageSizing;

namespace {

constexpr double placeholderFont = 12.5;

enum class Glyph { alignLeft, alignCenter, expand, broken };

// Draws in proportions of the box, so one shape serves several sizes. The stroke is an eleventh of
// the width but at least 1.2: about 1.45 in a 16 wide box, 1.2 in the handle's 10.
void drawGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max(1.2, box.width() / 11));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const double w = box.width();
    const double h = box.height();
    const QPointF o = box.topLeft();
    switch (glyph) {
    case Glyph::alignLeft:
    case Glyph::alignCenter: {
        const double lengths[] = {0.8, 0.5, 0.8, 0.5};
        for (int i = 0; i < 4; ++i) {
            const double length = w * lengths[i];
            const double y = o.y() + h * (0.2 + 0.2 * i);
            // The long bars start at a tenth of the width in both glyphs; the short ones tell them
            // apart. In a 16 wide box these start at 1.6 when left-aligned and at 4 when centred.
            const double x = glyph == Glyph::alignLeft ? o.x() + w * 0.1 : o.x() + (w - length) / 2;
            painter.drawLine(QPointF(x, y), QPointF(x + length, y));
        }
        break;
    }
    case Glyph::expand: {
        const QPointF a = o + QPointF(w * 0.2, h * 0.8);
        const QPointF b = o + QPointF(w * 0.8, h * 0.2);
        painter.drawLine(a, b);
        // Two corner strokes make the arrow heads, one at each end of the diagonal.
        painter.drawPolyline(QPolygonF{a + QPointF(0, -h * 0.3), a, a + QPointF(w * 0.3, 0)});
        painter.drawPolyline(QPolygonF{b + QPointF(-w * 0.3, 0), b, b + QPointF(0, h * 0.3)});
        break;
    }
    case Glyph::broken: {
        const QRectF frame = box.adjusted(w * 0.1, h * 0.15, -w * 0.1, -h * 0.15);
        painter.drawRoundedRect(frame, 2, 2);
        painter.drawPolyline(QPolygonF{frame.bottomLeft() + QPointF(w * 0.1, -h * 0.12),
                                       frame.center() + QPointF(-w * 0.08, h * 0.02),
                                       frame.center() + QPointF(w * 0.05, h * 0.14),
                                       frame.bottomRight() + QPointF(-w * 0.1, -h * 0.3)});
        painter.drawLine(box.topRight() + QPointF(-w * 0.1, h * 0.05), box.bottomLeft() + QPointF(w * 0.1, -h * 0.05));
        break;
    }
    }
    painter.restore();
}

// A flat icon button of the toolbar.
class GlyphButton final : public QToolButton {
public:
    GlyphButton(Glyph glyph, QWidget *parent)
        : QToolButton(parent)
        , m_glyph(glyph)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }
    // "marked" is also a property, for whoever inspects the toolbar.
    void setMarked(bool marked)
    {
        m_marked = marked;
        setProperty("marked", marked);
        update();
    }
    bool isMarked() const { return m_marked; }

protected:
    // Replaces the tool button's own painting entirely, so hover, press and mark are all drawn
    // here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::rule());
            painter.drawRoundedRect(rect(), 6, 6);
        }
        drawGlyph(painter, m_glyph, QRectF(5, 5, 16, 16), m_marked ? Pal::accentText() : Pal::text());
    }

private:
    Glyph m_glyph;
    bool m_marked = false;
};

// The round handle that drags the width.
class ResizeHandle final : public QWidget {
public:
    explicit ResizeHandle(ResizableImage *image)
        : QWidget(image)
        , m_image(image)
    {
        setFixedSize(18, 18);
        setCursor(Qt::SizeHorCursor);
        setObjectName(u"img-resize-handle"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Pal::page(), 2));
        painter.setBrush(Pal::accent());
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        drawGlyph(painter, Glyph::expand, QRectF(4, 4, 10, 10), Qt::white);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Global coordinates are needed because the handle moves along with the picture's corner
        // during the drag; positions relative to the handle would shift under the pointer.
        m_lastX = event->globalPosition().x();
        m_image->beginDrag();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double x = event->globalPosition().x();
        m_image->dragBy(x - m_lastX);
        // Each event passes on just the distance since the one before, so movement beyond the
        // width limits is dropped and turning back takes effect at once.
        m_lastX = x;
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_image->endDrag(); }

private:
    ResizableImage *m_image;
    double m_lastX = 0;
};

} // namespace

// Builds the toolbar and handle hidden; _refreshControls fills, places and shows them once the
// image is selected.
ResizableImage::ResizableImage(const QString &file, std::optional<double> pct, MdAlign align,
                               ChangeCallback onChanged, QWidget *parent)
    : QWidget(parent)
    , m_file(file)
    , m_pct(pct)
    , m_align(align)
    , m_onChanged(std::move(onChanged))
    , m_drag(pct)
{
    m_toolbar = new QWidget(this);
    m_toolbar->setAutoFillBackground(false);
    auto *bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(0);
    m_alignLeft = new GlyphButton(Glyph::alignLeft, m_toolbar);
    m_alignLeft->setObjectName(u"img-align-left"_s);
    m_alignCenter = new GlyphButton(Glyph::alignCenter, m_toolbar);
    m_alignCenter->setObjectName(u"img-align-center"_s);
    m_percent = new QLabel(m_toolbar);
    m_percent->setContentsMargins(6, 0, 6, 0);
    QFont small = m_percent->font();
    small.setPixelSize(11);
    m_percent->setFont(small);
    bar->addWidget(m_alignLeft);
    bar->addWidget(m_alignCenter);
    bar->addWidget(m_percent);
    // Reports the choice without touching m_align; the button's mark changes when the host passes
    // the new alignment to update().
    connect(m_alignLeft, &QToolButton::clicked, this, [this] { _commit(MdAlign::left); });
    connect(m_alignCenter, &QToolButton::clicked, this, [this] { _commit(MdAlign::center); });
    // The toolbar is a plain widget, so its background is painted from eventFilter.
    m_toolbar->installEventFilter(this);
    m_handle = new ResizeHandle(this);
    m_toolbar->hide();
    m_handle->hide();
    connect(&SyncService::instance().revision, &ValueNotifierBase::changed, this, &ResizableImage::_onSyncRevision);
    _loadAspect();
}

// The application-wide filter is installed just while selected, so it is taken off under the same
// condition.
ResizableImage::~ResizableImage()
{
    if (m_selected)
        qApp->removeEventFilter(this);
}

// Hides QWidget::update(), which is why repaints in this class are requested with the qualified
// name.
void ResizableImage::update(const QString &file, std::optional<double> pct, MdAlign align)
{
    // A refresh that repeats the stored fraction leaves m_drag alone, so it does not throw back a
    // drag in progress.
    if (pct != m_pct)
        m_drag = pct;
    m_pct = pct;
    m_align = align;
    if (file != m_file) {
        m_file = file;
        m_broken = false;
        _loadAspect();
    }
    _refreshControls();
    updateGeometry();
    QWidget::update();
}

// There is no button for right alignment, so callers must expect a null pointer for it.
QToolButton *ResizableImage::alignButton(MdAlign align) const
{
    switch (align) {
    case MdAlign::left:
        return m_alignLeft;
    case MdAlign::center:
        return m_alignCenter;
    case MdAlign::right:
        return nullptr;
    }
    return nullptr;
}

double ResizableImage::_effWidth() const
{
    return Sizing::effectiveWidth(m_drag, m_aspect, width());
}

double ResizableImage::_effPct() const
{
    return Sizing::effectivePct(m_drag, m_aspect, width());
}

// Shows the live fraction to the whole percent, so 0.786 reads 79%; the rounding for the host
// happens in _commit.
QString ResizableImage::percentLabel() const
{
    return QString::number(std::lround(_effPct() * 100)) + u'%';
}

QString ResizableImage::_placeholderText() const
{
    return trPair(u"图片未找到："_s, u"Image not found: "_s) + m_file.section(u'/', -1);
}

// Adds up padding 12, icon 16, gap 6, text and padding 12. The text is limited to the widget's
// width less these 46, so at 300 it gets at most 254. The height does not depend on the width,
// which lets heightForWidth use it for any width.
QSizeF ResizableImage::_placeholderSize() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const double text = std::min(metrics.horizontalAdvance(_placeholderText()), std::max(0.0, width() - 24 - 22.0));
    return {std::min<double>(width(), 12 + 16 + 6 + text + 12), 10 + std::max(16.0, metrics.height()) + 10};
}

// The box that painting, hit testing and the controls all rely on. It starts at the top of the
// widget; in a widget 800 wide, a picture 400 wide begins at 200 when centred and at 400 when
// right-aligned.
QRectF ResizableImage::imageRect() const
{
    QSizeF size;
    if (m_broken) {
        size = _placeholderSize();
    } else {
        // Until the aspect is known a default one stands in, so there is always a height to lay
        // out.
        const double w = _effWidth();
        size = QSizeF(w, w / m_aspect.value_or(Sizing::defaultAspect));
    }
    double x = 0;
    if (m_align == MdAlign::center)
        x = (width() - size.width()) / 2;
    else if (m_align == MdAlign::right)
        x = width() - size.width();
    return QRectF(QPointF(x, 0), size);
}

int ResizableImage::heightForWidth(int width) const
{
    if (m_broken)
        return int(std::ceil(_placeholderSize().height()));
    // Works from the width asked about rather than the current one, but must otherwise follow the
    // formula in imageRect, or the picture would not fit its height.
    const double w = Sizing::effectiveWidth(m_drag, m_aspect, width);
    return int(std::ceil(w / m_aspect.value_or(Sizing::defaultAspect)));
}

QSize ResizableImage::sizeHint() const
{
    return {720, heightForWidth(720)};
}

void ResizableImage::_loadAspect()
{
    if (!QFileInfo(m_file).isReadable()) {
        // The placeholder until the file arrives.
        m_broken = true;
        updateGeometry();
        QWidget::update();
        return;
    }
    // Many formats give their size without decoding the pixels; the full decode below is for those
    // that do not.
    QImageReader reader(m_file);
    const QSize size = reader.size();
    if (size.width() > 0 && size.height() > 0) {
        m_aspect = double(size.width()) / size.height();
    } else {
        QImage image(m_file);
        if (!image.isNull() && image.height() > 0)
            m_aspect = double(image.width()) / image.height();
    }
    updateGeometry();
    QWidget::update();
}

// Runs at every sync revision, so it returns at once for a picture that already shows. Otherwise
// it tries again as soon as the file exists.
void ResizableImage::_onSyncRevision()
{
    if (!m_broken && m_aspect)
        return;
    if (!QFileInfo::exists(m_file))
        return;
    QPixmapCache::clear();
    m_scaledKey.clear();
    _loadAspect();
    // Cleared after _loadAspect, which may have set it, so that the next paint attempts a decode;
    // paintEvent sets it again if that fails.
    m_broken = false;
    // Part of the key in _picture, so the same path at the same size is read afresh.
    ++m_reload;
    updateGeometry();
    QWidget::update();
}

// Keeps one scaled picture, for the latest path, reload count and size. The returned reference is
// to that cache, so the next call may change what it refers to.
const QPixmap &ResizableImage::_picture(const QSize &size) const
{
    const QString key = m_file + u'#' + QString::number(m_reload) + u'@' + QString::number(size.width()) + u'x'
                        + QString::number(size.height());
    if (key == m_scaledKey)
        return m_scaled;
    // Stored before decoding, so a failure is remembered as a null pixmap and not repeated at each
    // paint.
    m_scaledKey = key;
    m_scaled = QPixmap();
    QImageReader reader(m_file);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return m_scaled;
    const qreal ratio = devicePixelRatioF();
    const QSize device = size * ratio;
    // Cover the box: scale to fill, then crop the middle.
    image = image.scaled(device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // For a 400 × 300 box at ratio 2 the device size is 800 × 600; a 1600 × 800 picture is scaled
    // to 1200 × 600 and loses 200 columns on either side.
    const QRect crop(QPoint((image.width() - device.width()) / 2, (image.height() - device.height()) / 2), device);
    m_scaled = QPixmap::fromImage(image.copy(crop));
    // Makes the pixmap draw at its logical size while keeping all device pixels.
    m_scaled.setDevicePixelRatio(ratio);
    return m_scaled;
}

void ResizableImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF box = imageRect();
    if (!m_broken) {
        const QPixmap &picture = _picture(box.size().toSize());
        if (picture.isNull()) {
            // Showing the placeholder marks the picture broken.
            m_broken = true;
            updateGeometry();
            // Queued so that the next repaint is requested after this one has ended. The
            // placeholder is still drawn now, in a box computed again because imageRect depends on
            // m_broken.
            QMetaObject::invokeMethod(this, [this] { QWidget::update(); }, Qt::QueuedConnection);
            box = imageRect();
        } else {
            QPainterPath clip;
            clip.addRoundedRect(box, 7, 7);
            painter.save();
            painter.setClipPath(clip);
            painter.drawPixmap(box.topLeft(), picture);
            painter.restore();
            if (m_selected) {
                painter.setPen(QPen(Pal::accent(), 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(box.adjusted(-0.75, -0.75, 0.75, 0.75), 8, 8);
            }
            return;
        }
    }
    painter.setPen(QPen(Pal::rule(), 1));
    painter.setBrush(Pal::cardAlt());
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    drawGlyph(painter, Glyph::broken, QRectF(box.left() + 12, box.center().y() - 8, 16, 16), Pal::dim());
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Pal::meta());
    // The offsets repeat those of _placeholderSize; a name too long for the rest is cut with an
    // ellipsis.
    const QRectF textBox(box.left() + 12 + 16 + 6, box.top(), box.width() - 12 - 16 - 6 - 12, box.height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(_placeholderText(), Qt::ElideRight, textBox.width()));
}

void ResizableImage::mousePressEvent(QMouseEvent *event)
{
    // Without a callback the image is read-only, so the press goes to the base class, which lets
    // it pass on to the parent.
    if (!m_onChanged || !imageRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    _setSelected(!m_selected);
}

// Serves two filters: one on the toolbar, to paint its background, and one on the whole
// application while selected, to notice presses elsewhere. It returns false in both cases, so the
// event still reaches its target.
bool ResizableImage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && event->type() == QEvent::Paint) {
        QPainter painter(m_toolbar);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Pal::rule(), 1));
        painter.setBrush(Pal::cardAlt());
        painter.drawRoundedRect(QRectF(m_toolbar->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        return false;
    }
    if (m_selected && event->type() == QEvent::MouseButtonPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto *press = static_cast<QMouseEvent *>(event);
        // The application filter sees presses in other windows too; these keep the selection.
        if (widget && widget->window() == window()) {
            const QPoint local = mapFromGlobal(press->globalPosition().toPoint());
            const bool onControls = (m_toolbar->isVisible() && m_toolbar->geometry().contains(local))
                                    || (m_handle->isVisible() && m_handle->geometry().contains(local));
            // A press on the picture itself is left to mousePressEvent, which toggles the
            // selection; clearing it here as well would make that toggle select again.
            if (!onControls && !imageRect().contains(local))
                _setSelected(false);
        }
    }
    return false;
}

void ResizableImage::_setSelected(bool selected)
{
    // Keeps installing and removing the application filter in step with m_selected.
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (selected)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    _refreshControls();
    QWidget::update();
}

// Must run after anything that changes the selection, fraction, alignment or width, since the
// controls are placed from imageRect. A broken picture keeps its toolbar but has no handle, as
// there is no width to drag.
void ResizableImage::_refreshControls()
{
    const bool shown = m_selected && m_onChanged;
    m_toolbar->setVisible(shown);
    m_handle->setVisible(shown && !m_broken);
    if (!shown)
        return;
    // The cast holds because the constructor creates both buttons as GlyphButton.
    static_cast<GlyphButton *>(m_alignLeft)->setMarked(m_align == MdAlign::left);
    static_cast<GlyphButton *>(m_alignCenter)->setMarked(m_align == MdAlign::center);
    m_alignLeft->setToolTip(trPair(u"左对齐"_s, u"Align Left"_s));
    m_alignCenter->setToolTip(trPair(u"居中"_s, u"Center"_s));
    QPalette palette = m_percent->palette();
    palette.setColor(QPalette::WindowText, Pal::meta());
    m_percent->setPalette(palette);
    m_percent->setText(percentLabel());
    // Comes before the move, which needs the toolbar's new width: the percentage may have gained
    // or lost a digit.
    m_toolbar->adjustSize();
    const QRectF box = imageRect();
    m_toolbar->move(int(box.right() - 8 - m_toolbar->width()), int(box.top() + 8));
    m_toolbar->raise();
    m_handle->move(int(box.right() - 2 - m_handle->width()), int(box.bottom() - 2 - m_handle->height()));
    m_handle->raise();
}

void ResizableImage::resizeEvent(QResizeEvent *)
{
    _refreshControls();
}

void ResizableImage::beginDrag()
{
    // Starts from the fraction on screen, so a picture without a stored one does not jump at the
    // first step.
    m_drag = _effPct();
    _refreshControls();
    QWidget::update();
}

void ResizableImage::dragBy(double dx)
{
    if (width() <= 0)
        return;
    // Pixels become a share of the widget's width: 40 in a width of 800 adds 0.05. A centred
    // picture grows on both sides, so its right edge moves just half as far as the pointer.
    m_drag = std::clamp(_effPct() + dx / width(), Sizing::minFraction, Sizing::maxFraction);
    updateGeometry();
    _refreshControls();
    QWidget::update();
}

void ResizableImage::endDrag()
{
    _commit();
}

// Reports fraction and alignment together, so aligning a picture that had no stored fraction also
// hands the host its present width. Without an argument, as after a drag, the current alignment is
// repeated.
void ResizableImage::_commit(std::optional<MdAlign> align)
{
    if (!m_onChanged)
        return;
    m_onChanged(Sizing::roundedPct(_effPct()), align.value_or(m_align));
}
