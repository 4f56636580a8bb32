/*
 * Shows a block's picture, cropped into a rounded box, with a small toolbar over it while the
 * block is selected. The box follows the widget's width and the controller's imgWidth and
 * imgAspect; boxRect() gives it to painting, hit testing and toolbar placement alike. Nothing here
 * changes the block: taps, scaling and deletion go out as signals, and after a change to the
 * block's fields refresh() must be called to update picture, buttons and geometry.
 */
#include "app/ui/memo/image_block.h"

#include "app/data/notes/image_store.h"
#include "app/ui/markdown/image_block_size.h"
#include "app/ui/theme/pal.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr double _border = 1.6;
constexpr double _radius = 12;
constexpr int _toolbarInset = 6;

enum class Glyph { Minus, Plus, Bin, Broken };

// Line icons drawn on a grid of size × size.
void _drawGlyph(QPainter &painter, Glyph glyph, const QRectF &square, const QColor &colour)
{
    // Points are given on an 18 × 18 grid and scaled to the square. A square of 22 gives s of
    // about 1.22, and the pen grows with it from 1.7 to about 2.1.
    const double s = square.width() / 18.0;
    const auto at = [&](double x, double y) { return QPointF(square.left() + x * s, square.top() + y * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.7 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Plus:
        painter.drawLine(at(9, 3.5), at(9, 14.5));
        // The plus takes its horizontal stroke from the minus.
        [[fallthrough]];
    case Glyph::Minus:
        painter.drawLine(at(3.5, 9), at(14.5, 9));
        break;
    case Glyph::Bin: {
        painter.drawLine(at(2.5, 4.5), at(15.5, 4.5));
        painter.drawPolyline(QPolygonF{at(6.5, 4.5), at(6.5, 2.5), at(11.5, 2.5), at(11.5, 4.5)});
        painter.drawPolyline(QPolygonF{at(4.2, 4.5), at(5.2, 15.5), at(12.8, 15.5), at(13.8, 4.5)});
        painter.drawLine(at(7.6, 7.5), at(7.8, 12.5));
        painter.drawLine(at(10.4, 7.5), at(10.2, 12.5));
        break;
    }
    case Glyph::Broken: {
        // A picture frame torn along a zigzag.
        painter.drawPolyline(QPolygonF{at(9.5, 2.5), at(2.5, 2.5), at(2.5, 15.5), at(7.5, 15.5)});
        painter.drawPolyline(QPolygonF{at(12.5, 2.5), at(15.5, 2.5), at(15.5, 15.5), at(10.5, 15.5)});
        painter.drawPolyline(QPolygonF{at(9.5, 2.5), at(8, 6.5), at(10.5, 9.5), at(8.5, 12.5), at(10.5, 15.5)});
        painter.drawEllipse(QRectF(at(4.8, 5), at(6.8, 7)));
        break;
    }
    }
    painter.restore();
}

// One 34 × 30 button of the toolbar with an 18 icon; 30 % opacity and no
// clicks while disabled.
class ToolIcon final : public QAbstractButton {
public:
    ToolIcon(Glyph glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setFixedSize(34, 30);
        // A click on the toolbar leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(isEnabled() ? 1.0 : 0.3);
        _drawGlyph(painter, m_glyph, QRectF((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18), Pal::text());
    }

private:
    Glyph m_glyph;
};

class Toolbar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Pal::border(), 1));
        painter.setBrush(Pal::popupBg());
        // The half-pixel inset centres the 1 px border on whole pixels and keeps it inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

ImageBlock::ImageBlock(BlockController *block, QWidget *parent)
    : QWidget(parent)
    , m_block(block)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_toolbar = new Toolbar(this);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    m_shrink = new ToolIcon(Glyph::Minus, m_toolbar);
    m_grow = new ToolIcon(Glyph::Plus, m_toolbar);
    m_delete = new ToolIcon(Glyph::Bin, m_toolbar);
    row->addWidget(m_shrink);
    row->addWidget(m_grow);
    row->addWidget(m_delete);
    // Only a factor is sent; the new width arrives through the controller, and refresh() then sets
    // which buttons are enabled.
    connect(m_shrink, &QAbstractButton::clicked, this, [this] { Q_EMIT scaleRequested(ImageBlockSize::shrinkFactor); });
    connect(m_grow, &QAbstractButton::clicked, this, [this] { Q_EMIT scaleRequested(ImageBlockSize::growFactor); });
    connect(m_delete, &QAbstractButton::clicked, this, &ImageBlock::deleteRequested);
    m_toolbar->hide();
    // Must come after the toolbar and its buttons exist, since it uses them.
    refresh();
}

void ImageBlock::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    placeToolbar();
    update();
}

void ImageBlock::refresh()
{
    if (!m_block)
        return;
    const std::optional<QString> path = m_block->image.isEmpty() ? std::nullopt : ImageStore::fileSync(m_block->image);
    if (!path) {
        m_picture = QPixmap();
        m_picturePath.clear();
    } else if (*path != m_picturePath || m_picture.isNull()) {
        QPixmap next;
        // A file that fails to load leaves a null pixmap, drawn as the broken frame. Its path is
        // still remembered, but the null check above makes the next refresh() try again.
        m_picture = next.load(*path) ? next : QPixmap();
        m_picturePath = *path;
    }
    m_shrink->setEnabled(ImageBlockSize::canShrink(m_block->imgWidth));
    m_grow->setEnabled(ImageBlockSize::canGrow(m_block->imgWidth));
    // A new width fraction or aspect changes the height this widget needs, so the layout has to
    // ask again.
    updateGeometry();
    placeToolbar();
    update();
}

QRectF ImageBlock::boxRect() const
{
    if (!m_block)
        return {};
    const double width = ImageBlockSize::boxWidth(this->width(), m_block->imgWidth);
    return {0, 0, width, ImageBlockSize::boxHeight(width, m_block->imgAspect)};
}

int ImageBlock::heightForWidth(int width) const
{
    if (!m_block)
        return 0;
    // Uses the same two size functions as boxRect(), so the height given to the layout fits the
    // box that is painted.
    const double box = ImageBlockSize::boxWidth(width, m_block->imgWidth);
    return qCeil(ImageBlockSize::boxHeight(box, m_block->imgAspect));
}

QSize ImageBlock::sizeHint() const
{
    // Before the first layout there may be no width yet; 480 stands in to get a sensible height.
    const int width = this->width() > 0 ? this->width() : 480;
    return {width, heightForWidth(width)};
}

void ImageBlock::rebuild()
{
    m_toolbar->update();
    update();
}

void ImageBlock::paintEvent(QPaintEvent *)
{
    const QRectF box = boxRect();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The picture always leaves room for the selection frame, so selecting neither moves nor
    // covers it. The corner radius shrinks by the same 1.6, to 10.4, to stay parallel to the
    // frame.
    const QRectF inner = box.adjusted(_border, _border, -_border, -_border);
    QPainterPath clip;
    clip.addRoundedRect(inner, _radius - _border, _radius - _border);
    painter.save();
    painter.setClipPath(clip);
    if (!m_picture.isNull()) {
        // Cover: scale until both sides fill the box, centre, crop the rest.
        const QSizeF source = m_picture.deviceIndependentSize();
        // A 400 × 400 picture in a 200 × 150 box: the scale is max(0.5, 0.375) = 0.5, the part
        // shown is 400 × 300, and 50 is cropped at top and bottom.
        const double scale = std::max(inner.width() / source.width(), inner.height() / source.height());
        const QSizeF shown(inner.width() / scale, inner.height() / scale);
        const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                          shown.height());
        // drawPixmap() takes the source rectangle in the pixmap's own pixels, while the sizes
        // above are device-independent.
        const double ratio = m_picture.devicePixelRatio();
        painter.drawPixmap(inner, m_picture, QRectF(from.topLeft() * ratio, from.size() * ratio));
    } else {
        painter.fillRect(inner, Pal::cardAlt());
        _drawGlyph(painter, Glyph::Broken, QRectF(inner.center() - QPointF(11, 11), QSizeF(22, 22)), Pal::dim());
    }
    painter.restore();

    if (m_selected) {
        painter.setPen(QPen(Pal::accent(), _border));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen, the frame covers the outer 1.6 of the box and ends where the
        // picture begins.
        const double half = _border / 2;
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), _radius - half, _radius - half);
    }
}

void ImageBlock::mousePressEvent(QMouseEvent *event)
{
    // The box can be narrower than the widget; a press beside it is left to QWidget.
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position())) {
        Q_EMIT tapped();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ImageBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The box scales with the widget's width, so its bottom edge moves too.
    placeToolbar();
}

void ImageBlock::placeToolbar()
{
    const QRectF box = boxRect();
    const bool shown = m_selected && box.width() > 0 && box.height() > 0;
    if (shown) {
        // Sized first, because the position below depends on the toolbar's height. With 30 high
        // buttons and margins of 4 it is 38 high, so in a box 150 high its top is at 150 - 6 - 38
        // = 106.
        m_toolbar->adjustSize();
        m_toolbar->move(int(box.left()) + _toolbarInset, int(box.bottom()) - _toolbarInset - m_toolbar->height());
    }
    m_toolbar->setVisible(shown);
}
