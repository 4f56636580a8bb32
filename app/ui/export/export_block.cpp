#include "app/ui/export/export_block.h"

#include "app/data/notes/image_store.h"
#include "app/data/markdown/inline_markdown.h"
#include "app/ui/markdown/math_typesetter.h"
#include "app/ui/export/table_column_widths.h"

#include <QAbstractTextDocumentLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

using namespace Qt::StringLiterals;

namespace {

const QColor kInk(0x1C, 0x1C, 0x1E);
const QColor kStrong(0x11, 0x11, 0x14);
const QColor kQuote(0x5C, 0x5C, 0x63);
const QColor kMarker(0x6E, 0x6E, 0x73);
const QColor kCodeInk(0x2A, 0x2A, 0x2E);
const QColor kCodeBg(0xF5, 0xF5, 0xF7);
const QColor kCodeBorder(0xE6, 0xE6, 0xEA);
const QColor kRule(0xE0, 0xE0, 0xE4);
const QColor kLink(0x2F, 0x6F, 0xD0);
const QColor kFallback(0x5C, 0x5C, 0x63);

// Room between a formula that could not be typeset and its dashed frame, and
// the least space between a formula and its tag.
constexpr double kFallbackFrame = 8;
constexpr double kTagGap = 18;

// A line of body text on paper: 15 px type, 1.8 times as tall.
constexpr double kBodyLine = 15 * 1.8;

struct TextStyle {
    int weight = 400;
    QColor colour = kInk;
    double size = 15;
    double lineHeight = 1.8;
    Qt::Alignment align = Qt::AlignLeft;
};

// The print page's faces: its named families where this system has them,
// otherwise the system's sans-serif and monospace faces, as the web engine
// that prints the page falls back.
QFont _font(double size, int weight)
{
    QFont font;
    font.setFamilies({u"PingFang SC"_s, u"Helvetica Neue"_s, u"Microsoft YaHei"_s, u"sans-serif"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont _codeFont(double size)
{
    QFont font;
    font.setFamilies({u"Menlo"_s, u"SF Mono"_s, u"Consolas"_s, u"monospace"_s});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

// How far a line of body text reaches above its baseline: the face's
// rounded ascent and half the room the line leaves around the face's height.
// Pictures and formulas printed on such a line stand on that baseline.
double _bodyStrutAbove()
{
    const QFontMetricsF metrics(_font(15, 400));
    const double ascent = qRound(metrics.ascent());
    return std::floor((kBodyLine - ascent - qRound(metrics.descent())) / 2 + ascent);
}

// The ex of the body text's face, the unit printed formulas are sized in.
double _bodyEx()
{
    return QFontMetricsF(_font(15, 400)).xHeight();
}

// Inline formulas stand in the text as objects of this type: typeset in the
// run's colour and size once the typesetter has them, their TeX in the
// fallback colour until then (or when typesetting failed).
constexpr int kFormulaObject = QTextFormat::UserObject + 1;
constexpr int kFormulaTex = QTextFormat::UserProperty + 1;
constexpr int kFormulaSize = QTextFormat::UserProperty + 2;

class InlineFormulas final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const double size = format.doubleProperty(kFormulaSize);
        if (const std::shared_ptr<const MathTypesetter::Picture> picture = _picture(format))
            return picture->size(size);
        const QFontMetricsF metrics(_font(size, 400));
        return {metrics.horizontalAdvance(_tex(format)), metrics.height()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        if (const std::shared_ptr<const MathTypesetter::Picture> picture = _picture(format)) {
            picture->paint(*painter, rect, format.foreground().color());
            return;
        }
        painter->save();
        painter->setFont(_font(format.doubleProperty(kFormulaSize), 400));
        painter->setPen(kFallback);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, _tex(format));
        painter->restore();
    }

private:
    static QString _tex(const QTextFormat &format) { return format.stringProperty(kFormulaTex); }
    static std::shared_ptr<const MathTypesetter::Picture> _picture(const QTextFormat &format)
    {
        const MathTypesetter::Result result = MathTypesetter::instance().lookup(_tex(format), false);
        if (result.state == MathTypesetter::State::ready && result.picture && result.picture->isValid())
            return result.picture;
        return nullptr;
    }
};

std::unique_ptr<QTextDocument> _document(double width)
{
    // Shared by every document; it keeps no state of its own.
    static InlineFormulas formulas;
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->registerHandler(kFormulaObject, &formulas);
    document->setDocumentMargin(0);
    // Unrounded advances, as on paper: lines break where the printed ones do.
    document->setUseDesignMetrics(true);
    document->setTextWidth(width);
    return document;
}

void _blockFormat(QTextDocument &document, const TextStyle &style)
{
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    // A line is line height × font size tall, as a CSS line box, however
    // tall the face's own lines are.
    format.setLineHeight(style.lineHeight * style.size, QTextBlockFormat::FixedHeight);
    format.setAlignment(style.align);
    cursor.setBlockFormat(format);
}

// Rich text: the inline runs of text in the style, adjusted per run.
std::unique_ptr<QTextDocument> _rich(const QString &text, const TextStyle &style, double width)
{
    auto document = _document(width);
    _blockFormat(*document, style);
    QTextCursor cursor(document.get());
    for (const InlineRun &run : parseInline(text)) {
        QTextCharFormat format;
        format.setFont(_font(style.size, style.weight));
        format.setForeground(style.colour);
        if (run.code) {
            format.setFont(_codeFont(style.size - 1));
            format.setBackground(kCodeBg);
        }
        if (run.bold) {
            format.setFontWeight(700);
            format.setForeground(kStrong);
        }
        if (run.italic)
            format.setFontItalic(true);
        if (run.strike)
            format.setFontStrikeOut(true);
        if (run.link)
            format.setForeground(kLink);
        if (run.math) {
            format.setObjectType(kFormulaObject);
            format.setProperty(kFormulaTex, run.text);
            format.setProperty(kFormulaSize, style.size);
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
            continue;
        }
        QString piece = run.text;
        piece.replace(u'\n', QChar::LineSeparator);
        cursor.insertText(piece, format);
    }
    return document;
}

// The height of each line of block, as _blockFormat set it.
double _lineHeight(const QTextBlock &block)
{
    return block.blockFormat().lineHeight();
}

double _heightOf(const QTextDocument &document)
{
    return document.documentLayout()->documentSize().height();
}

void _paintDocument(QPainter &painter, const QTextDocument &document, QPointF at)
{
    painter.save();
    painter.translate(at);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, kInk);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

struct ExportBlock::Cell {
    std::unique_ptr<QTextDocument> text;
};

ExportBlock::ExportBlock(MdBlock block)
    : m_block(std::move(block))
{
}

ExportBlock::~ExportBlock() = default;

double ExportBlock::roomBelow() const
{
    const bool heading = m_block.type >= MdType::h1 && m_block.type <= MdType::h6;
    return heading ? m_bottom + 2 * kBodyLine : 0;
}

void ExportBlock::setNeighbours(double gapAbove, bool endsList)
{
    m_gapAbove = gapAbove;
    m_endsList = endsList;
}

double ExportBlock::layout(double width)
{
    m_width = width;
    m_text.reset();
    m_marker.reset();
    m_rows.clear();
    m_rowHeights.clear();
    m_textTop = 0;
    double margin = 0; // the print page's space above the block
    double content = 0;
    switch (m_block.type) {
    case MdType::h1:
        margin = 0, m_bottom = 18;
        m_text = _rich(m_block.text, {700, kStrong, 25, 1.4}, width);
        content = _heightOf(*m_text);
        break;
    case MdType::h2:
        margin = 28, m_bottom = 10;
        m_text = _rich(m_block.text, {700, kStrong, 20, 1.4}, width);
        content = _heightOf(*m_text);
        break;
    case MdType::h3:
        margin = 22, m_bottom = 8;
        m_text = _rich(m_block.text, {600, kStrong, 17, 1.4}, width);
        content = _heightOf(*m_text);
        break;
    case MdType::h4:
    case MdType::h5:
    case MdType::h6:
        margin = 18, m_bottom = 6;
        m_text = _rich(m_block.text, {600, kStrong, 15.5, 1.4}, width);
        content = _heightOf(*m_text);
        break;
    case MdType::quote:
        m_bottom = 14;
        m_text = _rich(m_block.text, {400, kQuote, 15, 1.8}, width - 14);
        m_textTop = 2;
        content = _heightOf(*m_text) + 4;
        break;
    case MdType::code: {
        m_bottom = 14;
        m_text = _document(width - 28);
        // A printed code block's lines are as tall as the body text's.
        _blockFormat(*m_text, {400, kCodeInk, 13, kBodyLine / 13});
        QTextCharFormat format;
        format.setFont(_codeFont(13));
        format.setForeground(kCodeInk);
        QString code = m_block.text;
        QTextCursor(m_text.get()).insertText(code.replace(u'\n', QChar::LineSeparator), format);
        m_textTop = 13; // a border of 1 and 12 of inner space
        content = _heightOf(*m_text) + 26;
        break;
    }
    case MdType::hr:
        margin = 22, m_bottom = 22;
        content = 1;
        break;
    case MdType::image: {
        m_bottom = 16;
        m_image = {};
        m_imageSize = {};
        if (const std::optional<QString> file = ImageStore::fileSync(m_block.text))
            m_image = QImageReader(*file).read();
        if (!m_image.isNull()) {
            // Printed at its own size in pixels, never wider than the text,
            // unless the block gives a share of the width.
            const double shown = m_block.widthFactor ? width * *m_block.widthFactor
                                                     : std::min<double>(m_image.width(), width);
            m_imageSize = QSizeF(shown, shown * m_image.height() / m_image.width());
            // The picture stands on the baseline of a line of body text:
            // that line's room below the baseline stays under it.
            const double above = _bodyStrutAbove();
            content = std::max(m_imageSize.height(), above) + kBodyLine - above;
        }
        break;
    }
    case MdType::bullet:
    case MdType::ordered:
    case MdType::todo: {
        // The last item of a list keeps the list's own space below it.
        m_bottom = m_endsList ? 14 : 6;
        const QString marker = m_block.type == MdType::ordered ? QString::number(m_block.number) + u'.'
                               : m_block.type == MdType::todo  ? (m_block.checked ? u"☑"_s : u"☐"_s)
                                                               : u"•"_s;
        m_marker = _rich(marker, {400, kMarker, 13, 1.9}, 22);
        m_text = _rich(m_block.text, {400, kInk, 15, 1.8}, width - 22);
        content = std::max(_heightOf(*m_marker), _heightOf(*m_text));
        break;
    }
    case MdType::table:
        m_bottom = 14;
        content = _layoutTable(width);
        if (content == 0)
            m_bottom = 0;
        break;
    case MdType::math:
        // The typeset formula keeps 1 em of the body text above and below
        // itself, which outgrows the block's own space below.
        margin = 15, m_bottom = 15;
        content = _layoutMath(width);
        if (content == 0)
            margin = 0, m_bottom = 0;
        break;
    case MdType::paragraph:
        m_bottom = 14;
        m_text = _rich(m_block.text, {}, width);
        content = _heightOf(*m_text);
        break;
    }
    // Printed spaces between blocks collapse: the larger of the one below
    // the block before and the one above this block.
    m_top = std::max(0.0, margin - m_gapAbove);
    m_height = m_top + content + m_bottom;
    return m_height;
}

QList<double> ExportBlock::pageBreaks() const
{
    if (m_block.type == MdType::table) {
        // A table is cut between its rows, as soon as a row's text fits the
        // page: the rest of its cells' inner space runs on to the next.
        QList<double> breaks;
        double top = m_top + 1;
        for (qsizetype r = 0; r + 1 < m_rowHeights.size(); ++r) {
            breaks.append(top + m_rowHeights[r] - 7);
            top += m_rowHeights[r] + 1;
        }
        return breaks;
    }
    if (!m_text || !(m_block.type == MdType::paragraph || m_block.type == MdType::quote ||
                     m_block.type == MdType::code || m_block.type == MdType::bullet ||
                     m_block.type == MdType::ordered || m_block.type == MdType::todo))
        return {};
    QList<double> bottoms;
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const double top = m_text->documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i)
            bottoms.append(m_top + m_textTop + top + (i + 1) * _lineHeight(block));
    }
    // As on paper, a block is cut only where two of its lines stay on each
    // side of the cut.
    QList<double> breaks;
    for (qsizetype i = 1; i + 2 < bottoms.size(); ++i)
        breaks.append(bottoms[i]);
    return breaks;
}

QString ExportBlock::lineFrom(double y) const
{
    if (!m_text)
        return {};
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const double top = m_top + m_textTop + m_text->documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            if (top + i * _lineHeight(block) + 0.5 < y)
                continue;
            // Formulas are pictures, not text.
            const QTextLine line = lines->lineAt(i);
            return block.text().mid(line.textStart(), line.textLength()).remove(QChar::ObjectReplacementCharacter).trimmed();
        }
    }
    return {};
}

double ExportBlock::_layoutTable(double width)
{
    const QList<QStringList> rows = m_block.rows.value_or(QList<QStringList>{});
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    const qsizetype columns = rows.first().size();
    const QList<MdAlign> aligns = m_block.aligns.value_or(QList<MdAlign>{});
    // Cells have 10 units of inner space on each side and a border of 1
    // between them.
    constexpr double padding = 21;
    QList<double> narrowest(columns, padding);
    QList<double> widest(columns, padding);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<std::shared_ptr<Cell>> cells;
        for (qsizetype j = 0; j < columns; ++j) {
            const MdAlign align = j < aligns.size() ? aligns[j] : MdAlign::left;
            TextStyle style{r == 0 ? 600 : 400, r == 0 ? kStrong : kInk, 14, 1.8,
                            align == MdAlign::right    ? Qt::AlignRight
                            : align == MdAlign::center ? Qt::AlignHCenter
                                                       : Qt::AlignLeft};
            auto cell = std::make_shared<Cell>();
            cell->text = _rich(j < rows[r].size() ? rows[r][j] : QString(), style, 0);
            narrowest[j] = std::max(narrowest[j], cell->text->idealWidth() + padding);
            cell->text->setTextWidth(-1);
            widest[j] = std::max(widest[j], cell->text->idealWidth() + padding);
            cells.append(cell);
        }
        m_rows.append(cells);
    }
    m_columnWidths = tableColumnWidths(narrowest, widest, width);
    double total = 1;
    for (const QList<std::shared_ptr<Cell>> &cells : std::as_const(m_rows)) {
        double rowHeight = 0;
        for (qsizetype j = 0; j < columns; ++j) {
            cells[j]->text->setTextWidth(std::max(0.0, m_columnWidths[j] - padding));
            rowHeight = std::max(rowHeight, _heightOf(*cells[j]->text) + 14);
        }
        m_rowHeights.append(rowHeight);
        total += rowHeight + 1;
    }
    return total;
}

double ExportBlock::_layoutMath(double width)
{
    m_mathTag.reset();
    m_mathFailed = false;
    if (m_block.text.trimmed().isEmpty())
        return 0;
    // The printed page numbers a formula by its "\tag{…}" at the right end
    // of its line; the body alone is typeset.
    m_math = stripMathTag(m_block.text);
    if (m_math.tag) {
        m_mathTag = _document(width);
        QTextCursor cursor(m_mathTag.get());
        QTextCharFormat format;
        format.setFont(_font(16, 400));
        format.setForeground(kInk);
        cursor.insertText(u'(' + *m_math.tag + u')', format);
        m_mathTag->setTextWidth(m_mathTag->idealWidth());
    }
    const MathTypesetter::Result result = MathTypesetter::instance().lookup(m_math.body, true);
    if (result.state == MathTypesetter::State::ready && result.picture && result.picture->isValid()) {
        // The formula stands on the baseline of a line of body text, as tall
        // as that line or as the formula where it reaches beyond it.
        const double ex = _bodyEx();
        const double height = result.picture->sizeAtEx(ex).height();
        const double depth = result.picture->depthAtEx(ex);
        const double above = std::max(_bodyStrutAbove(), height - depth);
        m_textTop = above - (height - depth);
        return above + std::max(kBodyLine - _bodyStrutAbove(), depth);
    }
    // Until it is typeset, or when it cannot be, the formula shows as its
    // TeX: all of it, broken anywhere (TeX has few spaces to break at), never
    // read as Markdown. A formula that failed is framed so it reads as one.
    m_mathFailed = result.state == MathTypesetter::State::failed;
    const double frame = m_mathFailed ? kFallbackFrame : 0;
    m_text = _document(width - 2 * frame);
    _blockFormat(*m_text, {400, kFallback, 14, 1.55, Qt::AlignHCenter});
    QTextOption option = m_text->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignHCenter);
    m_text->setDefaultTextOption(option);
    QTextCursor cursor(m_text.get());
    QTextCharFormat format;
    format.setFont(_codeFont(14));
    format.setForeground(kFallback);
    QString tex = m_block.text;
    tex.replace(u'\n', QChar::LineSeparator);
    cursor.insertText(tex, format);
    return _heightOf(*m_text) + 2 * frame;
}

void ExportBlock::paint(QPainter &painter) const
{
    painter.save();
    painter.translate(0, m_top);
    const double content = m_height - m_top - m_bottom;
    switch (m_block.type) {
    case MdType::quote:
        painter.fillRect(QRectF(0, 0, 3, content), QColor(0xC8, 0xC8, 0xCE));
        _paintDocument(painter, *m_text, {14, m_textTop});
        break;
    case MdType::code: {
        QPainterPath box;
        box.addRoundedRect(QRectF(0.5, 0.5, m_width - 1, content - 1), 6, 6);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(box, kCodeBg);
        painter.setPen(QPen(kCodeBorder, 1));
        painter.drawPath(box);
        _paintDocument(painter, *m_text, {14, m_textTop});
        break;
    }
    case MdType::hr:
        painter.fillRect(QRectF(0, 0, m_width, 1), kRule);
        break;
    case MdType::image:
        if (!m_image.isNull()) {
            const double x = m_block.align == MdAlign::left    ? 0
                             : m_block.align == MdAlign::right ? m_width - m_imageSize.width()
                                                               : (m_width - m_imageSize.width()) / 2;
            QPainterPath clip;
            clip.addRoundedRect(QRectF(QPointF(x, 0), m_imageSize), 4, 4);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipPath(clip);
            painter.drawImage(QRectF(QPointF(x, 0), m_imageSize), m_image);
        }
        break;
    case MdType::bullet:
    case MdType::ordered:
    case MdType::todo:
        _paintDocument(painter, *m_marker, {0, 2});
        _paintDocument(painter, *m_text, {22, 0});
        break;
    case MdType::table:
        _paintTable(painter);
        break;
    case MdType::math:
        _paintMath(painter);
        break;
    default:
        if (m_text)
            _paintDocument(painter, *m_text, {0, 0});
    }
    painter.restore();
}

void ExportBlock::_paintTable(QPainter &painter) const
{
    if (m_rows.isEmpty())
        return;
    double y = 0;
    painter.fillRect(QRectF(0, 0, m_width, 1), kRule);
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const double h = m_rowHeights[r];
        if (r == 0)
            painter.fillRect(QRectF(0, y + 1, m_width, h), kCodeBg);
        double x = 0;
        for (qsizetype j = 0; j < m_rows[r].size(); ++j) {
            const QTextDocument &text = *m_rows[r][j]->text;
            _paintDocument(painter, text, {x + 10, y + 1 + (h - _heightOf(text)) / 2});
            painter.fillRect(QRectF(x, y, 1, h + 2), kRule);
            x += m_columnWidths[j];
        }
        painter.fillRect(QRectF(m_width - 1, y, 1, h + 2), kRule);
        y += h + 1;
        painter.fillRect(QRectF(0, y, m_width, 1), kRule);
    }
}

void ExportBlock::_paintMath(QPainter &painter) const
{
    if (m_text) {
        _paintMathFallback(painter);
        return;
    }
    const MathTypesetter::Result result = MathTypesetter::instance().lookup(m_math.body, true);
    if (!result.picture)
        return;
    const QSizeF size = result.picture->sizeAtEx(_bodyEx());
    const double tagWidth = m_mathTag ? m_mathTag->idealWidth() : 0;
    // Centred on the line; a tag keeps its own room at the right end.
    const double left = std::clamp((m_width - size.width()) / 2, 0.0,
                                   std::max(0.0, m_width - tagWidth - kTagGap - size.width()));
    const QRectF box(left, m_textTop, size.width(), size.height());
    result.picture->paint(painter, box, kInk);
    if (m_mathTag) {
        // The tag stands on the formula's baseline.
        const double baseline = m_textTop + size.height() - result.picture->depthAtEx(_bodyEx());
        const QTextLine line = m_mathTag->firstBlock().layout()->lineAt(0);
        _paintDocument(painter, *m_mathTag, {m_width - tagWidth, baseline - line.ascent()});
    }
}

void ExportBlock::_paintMathFallback(QPainter &painter) const
{
    if (!m_mathFailed) {
        _paintDocument(painter, *m_text, {0, 0});
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFallback, 1, Qt::DashLine));
    painter.drawRoundedRect(QRectF(0.5, 0.5, m_width - 1, _heightOf(*m_text) + 2 * kFallbackFrame - 1), 4, 4);
    painter.restore();
    _paintDocument(painter, *m_text, {kFallbackFrame, kFallbackFrame});
}

#include "export_block.moc"
