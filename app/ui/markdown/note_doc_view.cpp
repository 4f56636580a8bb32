/*
 * Lays out and paints a memo's blocks as a vertical stack of rows. The constructor prepares what
 * does not depend on width: text formats, play pills and picture paths. _relayout then gives the
 * rows their top and height for one width, and m_laidOutWidth remembers which, so size queries,
 * resizing and painting lay out again only when the width differs. Painting walks the same rows
 * and decodes pictures when they first come into view. Blocks, numbers and rows share one index,
 * which the accessors and the spoken mark use too.
 */
#include "app/ui/markdown/note_doc_view.h"

#include "app/common/trim_text.h"
#include "app/data/notes/image_store.h"
#include "app/ui/speech/audio_play_pill.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/markdown/inline_text_layout.h"
#include "app/ui/markdown/note_doc_layout.h"
#include "app/ui/theme/pal.h"
#include "app/ui/markdown/spoken_range_painter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

namespace {

// Column kept free to the left of the text for every kind with text except Text; _relayout takes
// it off the wrapping width and paintEvent shifts the text by it, so both must use the same value.
constexpr double markerWidth = 24;
// Space above and below a pill or picture. It is part of the row's height, so a 100 high picture
// makes a row of 108.
constexpr double mediaMargin = 4;

} // namespace

// One block with what is needed to show it. The picture members are mutable because the const
// _paintPicture fills them as a cache.
struct NoteDocView::Row {
    DocBlock block;
    int number = 0;
    // Null for audio, pictures and blank Text blocks; paintEvent skips such rows, marker included.
    std::unique_ptr<InlineTextLayout> text;
    // Owned by the view as its Qt parent, not by the row; null when the block names no recording.
    AudioPlayPill *pill = nullptr;
    // Looked up once in the constructor; empty when the store gave no file.
    QString pictureFile;
    mutable QImage picture;
    // The pixel size last tried, whether or not decoding succeeded; a new box size triggers
    // another try.
    mutable QSize decodedFor;
    mutable bool undecodable = false;
    double top = 0;
    double height = 0;
};

// m_numbers is computed from m_blocks, so m_blocks must stay declared before it in the class:
// members are initialised in order of declaration.
NoteDocView::NoteDocView(const NoteDoc &doc, double fontSize, double lineHeight, QWidget *parent)
    : QWidget(parent)
    , m_fontSize(fontSize)
    , m_lineHeight(lineHeight)
    , m_blocks(NoteDocLayout::shownBlocks(doc))
    , m_numbers(NoteDocLayout::numbers(m_blocks))
{
    for (int i = 0; i < m_blocks.size(); ++i) {
        auto row = std::make_unique<Row>();
        row->block = m_blocks[i];
        row->number = m_numbers[i];
        const DocBlock &block = row->block;
        if (block.kind == BlockKind::Audio) {
            if (!block.audio.isEmpty())
                row->pill = new AudioPlayPill(block.audio, block.audioMs, false, this);
        } else if (block.kind == BlockKind::Image) {
            // No file yields an empty path, and _paintPicture then shows just the background,
            // while the row keeps the height of the picture.
            if (!block.image.isEmpty())
                row->pictureFile = ImageStore::fileSync(block.image).value_or(QString());
        } else if (!(block.kind == BlockKind::Text && trimText(block.text).isEmpty())) {
            // A blank Text block gets no layout and stays as an empty line. A blank to-do, bullet
            // or numbered item does get one, since its marker must still be painted.
            const bool done = block.kind == BlockKind::Todo && block.checked;
            const QColor base = done ? Pal::meta() : Pal::text();
            QList<QTextLayout::FormatRange> formats;
            for (const NoteDocLayout::Span &span : NoteDocLayout::spans(block.text, block.bold)) {
                QTextLayout::FormatRange range;
                range.start = span.start;
                range.length = span.end - span.start;
                range.format.setForeground(base);
                if (span.bold) {
                    range.format.setFontWeight(QFont::DemiBold);
                    range.format.setForeground(Pal::textStrong());
                }
                // Comes after the bold case so that a bold #tag keeps the heavier weight but takes
                // the tag colour.
                if (span.tag)
                    range.format.setForeground(Pal::accentText());
                formats.append(range);
            }
            QFont font = lookFont(fontSize, 400);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
            row->text = std::make_unique<InlineTextLayout>();
            row->text->setContent(block.text, font, formats, fontSize * lineHeight, Qt::AlignLeft, true);
            if (done && !block.text.isEmpty())
                row->text->setStrikes({{0, int(block.text.size())}}, Pal::dim(), strikeWidth(fontSize));
        }
        m_rows.push_back(std::move(row));
    }
}

// Defined here because destroying the rows needs the complete Row and InlineTextLayout types,
// which the header only declares.
NoteDocView::~NoteDocView() = default;

// Stacks the rows from the top and moves the pills to match. A row is one line high unless its
// kind decides otherwise; an image block without a name keeps that line, while audio without a
// pill, or a picture with an empty size, takes no height.
void NoteDocView::_relayout(int width)
{
    m_laidOutWidth = width;
    const double line = m_fontSize * m_lineHeight;
    double y = 0;
    for (const auto &row : m_rows) {
        const DocBlock &block = row->block;
        double height = line;
        if (block.kind == BlockKind::Audio) {
            height = row->pill ? mediaMargin + row->pill->sizeHint().height() + mediaMargin : 0;
        } else if (block.kind == BlockKind::Image) {
            if (!block.image.isEmpty()) {
                const QSizeF size = NoteDocLayout::pictureSize(width, block.imgWidth, block.imgAspect, m_fontSize,
                                                               m_lineHeight);
                height = size.isEmpty() ? 0 : mediaMargin + size.height() + mediaMargin;
            }
        } else if (row->text) {
            const double indent = block.kind == BlockKind::Text ? 0 : markerWidth;
            // The wrapping width stays at least 1 even when the view is narrower than the marker
            // column, and an empty item still takes a full line.
            height = std::max(line, row->text->layout(std::max(1.0, width - indent)).height());
        }
        row->top = y;
        row->height = height;
        if (row->pill) {
            row->pill->setGeometry(0, int(y + mediaMargin), row->pill->sizeHint().width(),
                                   row->pill->sizeHint().height());
        }
        y += height;
    }
    // Rounded up so that a fractional last row is not cut: 70.4 gives 71.
    m_height = int(std::ceil(y));
}

// Really performs the layout for the width asked about, pills included, and keeps it. The rows may
// therefore be laid out for a width other than the view's own, which is why paintEvent compares
// the two again.
int NoteDocView::heightForWidth(int width) const
{
    if (width != m_laidOutWidth)
        const_cast<NoteDocView *>(this)->_relayout(width);
    return m_height;
}

QSize NoteDocView::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void NoteDocView::resizeEvent(QResizeEvent *)
{
    if (width() != m_laidOutWidth) {
        _relayout(width());
        updateGeometry();
    }
}

// Gives an empty rectangle for an index out of range. Top and height come from the latest layout,
// the width from the view as it is now.
QRectF NoteDocView::blockRect(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    return {0, m_rows[size_t(index)]->top, double(width()), m_rows[size_t(index)]->height};
}

QString NoteDocView::markerText(int index) const
{
    if (index < 0 || index >= m_numbers.size() || m_numbers[index] == 0)
        return {};
    return QString::number(m_numbers[index]) + u'.';
}

const InlineTextLayout *NoteDocView::textLayout(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return nullptr;
    return m_rows[size_t(index)]->text.get();
}

// Draws into the marker column beside the first line, so a wrapped item has its marker at the top
// and not in the middle of the block.
void NoteDocView::_paintMarker(QPainter &painter, const Row &row, const QRectF &area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (row.block.kind) {
    case BlockKind::Todo: {
        // The 0.6 inset is half the pen's width, which keeps the outline within the left edge.
        const QRectF box(area.left() + 0.6, area.center().y() - 7.75, 15.5, 15.5);
        const bool checked = row.block.checked;
        painter.setPen(QPen(checked ? Pal::accent() : Pal::marker(), 1.2));
        painter.setBrush(checked ? QBrush(Pal::accent()) : Qt::NoBrush);
        painter.drawRoundedRect(box, 4, 4);
        if (checked) {
            QPen pen(Qt::white, 1.8);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            // The tick's points are laid out in an 11 × 11 square centred in the box.
            const QPointF o = box.center() - QPointF(5.5, 5.5);
            painter.drawPolyline(QPolygonF{o + QPointF(2, 5.8), o + QPointF(4.5, 8.2), o + QPointF(9.2, 3.2)});
        }
        break;
    }
    case BlockKind::Bullet:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Pal::marker());
        painter.drawEllipse(QRectF(area.left() + 10, area.center().y() - 2.5, 5, 5));
        break;
    case BlockKind::Ordered: {
        QFont font = lookFont(m_fontSize - 1, 400);
        painter.setFont(font);
        painter.setPen(Pal::marker());
        // The number ends 7 before the text, so the full stops of 9. and 10. line up.
        painter.drawText(area.adjusted(0, 0, -7, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(row.number) + u'.');
        break;
    }
    default:
        break;
    }
    painter.restore();
}

// Fills the rounded box with a background first; that is all that shows while the file is absent.
// The file's presence is checked at each paint, but decoding is repeated only when the box size
// changes.
void NoteDocView::_paintPicture(QPainter &painter, const Row &row, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    painter.setClipPath(clip);
    painter.fillRect(box, Pal::cardAlt());
    if (!row.pictureFile.isEmpty() && QFileInfo::exists(row.pictureFile)) {
        // Decoded at twice the shown width, cropped to cover the box.
        const QSize wanted(int(std::lround(box.width() * 2)), int(std::lround(box.height() * 2)));
        if (row.decodedFor != wanted) {
            // Noted before reading, so a file that cannot be decoded is not tried again at every
            // repaint.
            row.decodedFor = wanted;
            QImageReader reader(row.pictureFile);
            reader.setAutoTransform(true);
            const QSize full = reader.size();
            if (full.isValid() && full.width() > 0)
                reader.setScaledSize(full.scaled(wanted, Qt::KeepAspectRatioByExpanding));
            QImage image = reader.read();
            row.undecodable = image.isNull();
            if (!image.isNull()) {
                // Scaled again after rotation, which may have swapped the sides, so that the box
                // is surely covered. For a 300 × 120 box wanted is 600 × 240; a square picture
                // becomes 600 × 600 and loses 180 rows at the top and bottom.
                image = image.scaled(wanted, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                row.picture = image.copy(QRect(QPoint((image.width() - wanted.width()) / 2,
                                                      (image.height() - wanted.height()) / 2),
                                               wanted));
            }
        }
        if (row.undecodable) {
            QPen pen(Pal::dim(), 1.6);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QRectF icon(box.center() - QPointF(10, 10), QSizeF(20, 20));
            painter.drawRoundedRect(icon.adjusted(2, 3, -2, -3), 2, 2);
            painter.drawLine(icon.topRight() + QPointF(-2, 1), icon.bottomLeft() + QPointF(2, -1));
        } else if (!row.picture.isNull()) {
            painter.drawImage(box, row.picture);
        }
    }
    painter.restore();
}

void NoteDocView::paintEvent(QPaintEvent *event)
{
    if (m_laidOutWidth != width())
        _relayout(width());
    QPainter painter(this);
    const double line = m_fontSize * m_lineHeight;
    for (const auto &row : m_rows) {
        const QRectF box(0, row->top, width(), row->height);
        if (!box.intersects(event->rect()))
            continue;
        const DocBlock &block = row->block;
        if (block.kind == BlockKind::Image) {
            // Must take the same arguments as in _relayout, or the picture would not fit the
            // height reserved for its row.
            const QSizeF size = NoteDocLayout::pictureSize(width(), block.imgWidth, block.imgAspect, m_fontSize,
                                                           m_lineHeight);
            if (!block.image.isEmpty() && !size.isEmpty())
                _paintPicture(painter, *row, QRectF(QPointF(0, row->top + mediaMargin), size));
            continue;
        }
        if (!row->text)
            continue;
        double indent = 0;
        if (block.kind != BlockKind::Text) {
            indent = markerWidth;
            _paintMarker(painter, *row, QRectF(0, row->top, markerWidth, line));
        }
        // The row's index follows from its address, as the vector stores its elements side by
        // side. The mark is painted before the text so that it lies behind the letters.
        if (m_spoken && m_spoken->block == int(&row - &m_rows.front()))
            paintSpokenRange(painter, *row->text, QPointF(indent, row->top), m_spoken->range, 0.38);
        row->text->paint(painter, QPointF(indent, row->top));
    }
}

// An unchanged range returns early, so repeated progress reports cause no repaint.
void NoteDocView::setSpokenRange(const std::optional<SpokenBlock> &spoken)
{
    if (spoken == m_spoken)
        return;
    m_spoken = spoken;
    update();
}
