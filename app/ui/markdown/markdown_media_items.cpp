/*
 * Implements the rule, display formula, image and local video items and their factories. The view
 * calls layout first, and the formula and video items keep that width for later scrolling and
 * clicks, while painting works from the box it is given. Rules, formulas and videos paint
 * themselves; an image is a child widget that the view places, so its paint is empty. Image and
 * video files are looked up when the item is built, not while painting.
 */
#include "app/common/tr.h"
#include "app/data/notes/image_store.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/markdown/markdown_items.h"
#include "app/ui/markdown/math_view.h"
#include "app/ui/theme/pal.h"
#include "app/ui/markdown/resizable_image.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class RuleItem final : public MarkdownBlockItem {
public:
    explicit RuleItem(const MdBlock &block)
        : MarkdownBlockItem(block, 14, 14)
    {
    }
    // The box is one pixel high, so filling it in paint draws the whole line.
    double layout(double) override { return 1; }
    void paint(QPainter &painter, const QRectF &box) const override { painter.fillRect(box, Pal::rule()); }
};

// A display formula, centred; wider than the column it scrolls sideways.
class MathItem final : public MarkdownBlockItem {
public:
    MathItem(const MdBlock &block, double fontSize)
        : MarkdownBlockItem(block, 0, 12)
        , m_math(block.text, fontSize + 1, Pal::text(), true, Pal::meta())
    {
    }
    // The width must be stored before the clamp, since _maxScroll reads it. Clamping again is
    // needed because a wider column or a smaller formula lowers the limit. The extra 8 is the 4
    // above the formula that paint adds and the same below.
    double layout(double width) override
    {
        m_width = width;
        m_scroll = std::clamp(m_scroll, 0.0, _maxScroll());
        return m_math.size().height() + 8;
    }
    void paint(QPainter &painter, const QRectF &box) const override
    {
        const QSizeF size = m_math.size();
        // A formula that fits is centred and ignores the scroll. One 900 wide in a column of 600
        // starts at the left edge and can move up to 300 to the left.
        const double x = size.width() <= box.width() ? box.left() + (box.width() - size.width()) / 2
                                                     : box.left() - m_scroll;
        m_math.paint(painter, QRectF(QPointF(x, box.top() + 4), size));
    }
    bool scrollBy(double dx) override
    {
        // At either end the clamp gives back the old value, and the false result tells the caller
        // that nothing moved.
        const double next = std::clamp(m_scroll + dx, 0.0, _maxScroll());
        if (next == m_scroll)
            return false;
        m_scroll = next;
        return true;
    }
    bool refreshFormulas() override { return m_math.refresh(); }

private:
    double _maxScroll() const { return std::max(0.0, m_math.size().width() - m_width); }

    MathView m_math;
    double m_width = 0;
    double m_scroll = 0;
};

// The widget has two possible owners, its Qt parent and this item, and either may go first.
class ImageItem final : public MarkdownBlockItem {
public:
    ImageItem(const MdBlock &block, const QString &file, const MarkdownItemContext &context)
        : MarkdownBlockItem(block, 0, 12)
    {
        ResizableImage::ChangeCallback onChanged;
        if (context.onImageStyle) {
            // The callback and the name are copied into the lambda, because context and block are
            // only references and the widget outlives this constructor. Without a callback
            // onChanged stays empty.
            onChanged = [callback = context.onImageStyle, name = block.text](double fraction, MdAlign align) {
                callback(name, fraction, align);
            };
        }
        m_image = new ResizableImage(file, block.widthFactor, block.align, std::move(onChanged), context.widgetParent);
    }
    // QPointer becomes null if the parent has already destroyed the widget, and deleting null does
    // nothing; otherwise the delete also removes the widget from its parent.
    ~ImageItem() override { delete m_image.data(); }
    double layout(double width) override { return m_image ? m_image->heightForWidth(int(width)) : 0; }
    void paint(QPainter &, const QRectF &) const override {}
    QWidget *widget() const override { return m_image; }

private:
    QPointer<ResizableImage> m_image;
};

// Draws with the painter's current pen and brush, so the caller sets the colour beforehand.
void drawPlay(QPainter &painter, const QPointF &centre, double size)
{
    const double h = size * 0.56;
    painter.drawPolygon(QPolygonF{centre + QPointF(-h * 0.4, -h / 2), centre + QPointF(h * 0.55, 0),
                                  centre + QPointF(-h * 0.4, h / 2)});
}

// An outlined screen, its stand and a foot line. The drawing runs from 0.42 of size above the
// centre to 0.40 below, so it looks centred. Save and restore keep its pen and brush from reaching
// the caller's later drawing.
void drawComputer(QPainter &painter, const QPointF &centre, double size)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.8));
    const QRectF screen(centre.x() - size / 2, centre.y() - size * 0.42, size, size * 0.62);
    painter.drawRoundedRect(screen, 2, 2);
    painter.drawLine(QPointF(centre.x(), screen.bottom()), QPointF(centre.x(), screen.bottom() + size * 0.16));
    painter.drawLine(QPointF(centre.x() - size * 0.26, screen.bottom() + size * 0.2),
                     QPointF(centre.x() + size * 0.26, screen.bottom() + size * 0.2));
    painter.restore();
}

void drawCamera(QPainter &painter, const QPointF &centre, double size, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2));
    // The body takes 68% of the width and the lens the rest after a gap of 2: at size 36 the body
    // ends 6.48 right of the centre and the lens runs from 8.48 to 18.
    const QRectF body(centre.x() - size / 2, centre.y() - size * 0.3, size * 0.68, size * 0.6);
    painter.drawRoundedRect(body, 4, 4);
    painter.drawPolygon(QPolygonF{QPointF(body.right() + 2, centre.y() - size * 0.08),
                                  QPointF(centre.x() + size / 2, centre.y() - size * 0.24),
                                  QPointF(centre.x() + size / 2, centre.y() + size * 0.24),
                                  QPointF(body.right() + 2, centre.y() + size * 0.08)});
    painter.restore();
}

// A local video: its poster (or a placeholder) with a play button and a
// label; a click opens the file with the system's player.
class VideoItem final : public MarkdownBlockItem {
public:
    // Needs block.video to be set, since it is dereferenced at once; makeMediaItem checks that.
    VideoItem(const MdBlock &block)
        : MarkdownBlockItem(block, 0, 12)
    {
        const std::optional<QString> video = ImageStore::videoFileSync(*block.video);
        // An empty m_video stands for a video that cannot be played here, and the icon, the label
        // and the click handling all go by it.
        if (video && QFileInfo::exists(*video))
            m_video = *video;
        // When the text is the video's own name there is no separate poster, and the placeholder
        // is drawn.
        if (block.text != *block.video) {
            const std::optional<QString> poster = ImageStore::fileSync(block.text);
            if (poster && QFileInfo::exists(*poster)) {
                QImageReader reader(*poster);
                // Applies the orientation stored in the file, so the width and height used for the
                // aspect ratio are those of the upright picture. A failed read leaves a null
                // image, which is treated as no poster.
                reader.setAutoTransform(true);
                m_poster = reader.read();
            }
        }
    }
    double layout(double width) override
    {
        m_width = width;
        if (m_poster.isNull())
            return 220;
        const double aspect = double(m_poster.width()) / std::max(1, m_poster.height());
        // A 1600 by 900 poster at width 600 is 337.5 high; a 900 by 1600 one would be about 1067
        // and is capped at 420.
        return std::min(420.0, width / aspect);
    }
    void paint(QPainter &painter, const QRectF &box) const override
    {
        const QRectF card = _card(box);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(card, 10, 10);
        // The clip rounds the corners of the poster as well as those of the placeholder fill.
        painter.setClipPath(clip);
        if (m_poster.isNull()) {
            painter.fillRect(card, Pal::cardAlt());
            // Raised by 48 so that the camera, which reaches about 11 below its own centre, stays
            // clear of the play circle of radius 26.
            drawCamera(painter, card.center() + QPointF(0, -48), 36, Pal::dim());
        } else {
            painter.drawImage(card, m_poster);
        }
        painter.setPen(QPen(QColor(255, 255, 255, 179), 1.5));
        painter.setBrush(QColor(0, 0, 0, 138));
        painter.drawEllipse(card.center(), 26, 26);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        if (m_video.isEmpty())
            drawComputer(painter, card.center(), 22);
        else
            drawPlay(painter, card.center() + QPointF(2, 0), 32);
        QFont font = lookFont(11.5, 400);
        painter.setFont(font);
        const QString label = m_video.isEmpty() ? trPair(u"视频仅保存在桌面端"_s, u"Video stored on desktop only"_s)
                                                : trPair(u"本地视频 · 点击播放"_s, u"Local video · Tap to play"_s);
        const QFontMetricsF metrics(font);
        // The label gets 8 of padding on each side and 4 above and below, which AlignCenter shares
        // out when the text is drawn.
        const QSizeF size(metrics.horizontalAdvance(label) + 16, 11.5 * 1.2 + 8);
        const QRectF tag(card.right() - 10 - size.width(), card.bottom() - 10 - size.height(), size.width(),
                         size.height());
        // The pen is still off from the play button, since drawComputer restores the one it
        // changes, so the tag gets no outline.
        painter.setBrush(QColor(0, 0, 0, 138));
        painter.drawRoundedRect(tag, 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(tag, Qt::AlignCenter, label);
        painter.restore();
    }
    bool isClickable(QPointF point) const override
    {
        // Only the width shapes the card, so the box height can be any large number. Before the
        // first layout the width is 0 and no point is inside.
        return !m_video.isEmpty() && _card(QRectF(0, 0, m_width, 1e9)).contains(point);
    }
    bool click(QPointF point) override
    {
        if (!isClickable(point))
            return false;
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_video));
        return true;
    }

private:
    // The card inside the box: the poster's width (or the full width),
    // at the left for a left alignment, else centred.
    QRectF _card(const QRectF &box) const
    {
        double width = box.width();
        if (!m_poster.isNull()) {
            const double height = layoutHeight(box.width());
            // A poster capped in height gets narrower to keep its proportions: 900 by 1600 in a
            // column of 600 is 420 high and 420 * 900 / 1600 = 236.25 wide, leaving equal margins
            // when centred.
            width = std::min(box.width(), height * m_poster.width() / std::max(1, m_poster.height()));
        }
        const double x = block().align == MdAlign::left ? box.left() : box.left() + (box.width() - width) / 2;
        return {x, box.top(), width, layoutHeight(box.width())};
    }
    // Has to give the same height as layout for the same width, or the card would no longer fill
    // the box the view reserved. It is separate because the const methods cannot call layout.
    double layoutHeight(double width) const
    {
        if (m_poster.isNull())
            return 220;
        return std::min(420.0, width * m_poster.height() / std::max(1, m_poster.width()));
    }

    QString m_video;
    QImage m_poster;
    double m_width = 0;
};

} // namespace

std::unique_ptr<MarkdownBlockItem> makeRuleItem(const MdBlock &block)
{
    return std::make_unique<RuleItem>(block);
}

std::unique_ptr<MarkdownBlockItem> makeMathItem(const MdBlock &block, double fontSize)
{
    return std::make_unique<MathItem>(block, fontSize);
}

std::unique_ptr<MarkdownBlockItem> makeMediaItem(const MdBlock &block, const MarkdownItemContext &context)
{
    // Tested first because a video block's text names its poster, not an image to show. A video
    // whose file is absent still gets its card, while an image without a file gets an empty item.
    if (block.video)
        return std::make_unique<VideoItem>(block);
    const std::optional<QString> file = ImageStore::fileSync(block.text);
    if (!file)
        return makeEmptyItem(block);
    return std::make_unique<ImageItem>(block, *file, context);
}
