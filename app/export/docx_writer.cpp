/*
 * Builds a Word file in memory from Markdown. buildDocx goes through the parsed blocks once,
 * adding the XML of each to the body and each picture it could load to the media list. Only after
 * that are the parts from DocxParts made and put into the zip archive, because the content types
 * and relations depend on the complete list. Text reaches the body through _run, where it is
 * escaped, so the helpers that build paragraphs and tables expect finished XML.
 */
#include "app/export/docx_writer.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/notes/image_store.h"
#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_blocks.h"
#include "app/export/docx_parts.h"
#include "app/export/zip_writer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An inch has 914400 EMU; at 96 pixels per inch that is 9525 for a pixel.
constexpr qint64 kEmuPerPixel = 9525;
constexpr qint64 kMaxWidthEmu = 5486400;  // 6 inches
constexpr qint64 kMaxHeightEmu = 7315200; // 8 inches
// In twentieths of a point, from the page set up in DocxParts::document: 11906 - 2 × 1134 = 9638.
constexpr int kTextWidthTwips = 9638;     // A4 width less two 20 mm margins

// Callers name these members in braces, and C++ requires such initialisers to follow the order of
// declaration, so reordering the members breaks those calls.
struct RunStyle {
    bool bold = false;
    bool code = false;
    bool italic = false;
    bool math = false;
    bool strike = false;
};

// a × b / c rounded to the nearest integer, halves away from zero, for
// non-negative operands.
qint64 _scaled(qint64 a, qint64 b, qint64 c)
{
    // Adding half the divisor before dividing does the rounding: 10 × 1 / 4 becomes (20 + 4) / 8 =
    // 3. c must not be zero, and twice the product of a and b must fit in 64 bits.
    return (2 * a * b + c) / (2 * c);
}

// Text for element content and attribute values. Characters XML 1.0 does
// not allow (most controls, lone surrogates, U+FFFE and U+FFFF) are dropped:
// one of them makes Word and LibreOffice refuse the whole file.
QString _escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Whole pairs are copied first, so that the surrogate test below meets only lone halves.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD))
            continue;
        switch (u) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Makes one Word run, the smallest piece of text with a single look. Empty text gives no run, so
// an empty line of code becomes an empty paragraph.
QString _run(const QString &text, RunStyle style = {})
{
    if (text.isEmpty())
        return {};
    // The schema fixes the order of these properties: the style, then fonts, bold, italic and
    // strike. A new one has to be put in at its proper place.
    QString properties;
    if (style.code)
        properties += u"<w:rStyle w:val=\"CodeChar\"/>"_s;
    if (style.math)
        properties += u"<w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/>"_s;
    if (style.bold)
        properties += u"<w:b/>"_s;
    if (style.italic)
        properties += u"<w:i/>"_s;
    if (style.strike)
        properties += u"<w:strike/>"_s;
    if (!properties.isEmpty())
        properties = u"<w:rPr>"_s + properties + u"</w:rPr>"_s;

    QString content;
    // Word does not treat a newline inside a text element as a line break, so each becomes a break
    // element. "a\n\nb" splits into three pieces and gives a, two breaks and b.
    const QStringList pieces = text.split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            content += u"<w:br/>"_s;
        // Without the preserve attribute Word would trim spaces at the ends of a piece, and words
        // would run together where the style changes or after a list marker.
        if (!pieces[i].isEmpty())
            content += u"<w:t xml:space=\"preserve\">"_s + _escape(pieces[i]) + u"</w:t>"_s;
    }
    if (content.isEmpty())
        return {};
    return u"<w:r>"_s + properties + content + u"</w:r>"_s;
}

QString _runs(const QString &text)
{
    QString out;
    for (const InlineRun &run : parseInline(text)) {
        // A formula is written as its source text in a mathematical font, without the other styles
        // of the run.
        if (run.math)
            out += _run(run.text, {.math = true});
        else
            out += _run(run.text,
                        {.bold = run.bold, .code = run.code, .italic = run.italic, .strike = run.strike});
    }
    return out;
}

// The paragraph style must be the first of the paragraph properties, so extra ones follow it.
// style, content and extra are inserted as they are and must be valid XML already.
QString _paragraph(const QString &style, const QString &content, const QString &extra = {})
{
    return u"<w:p><w:pPr><w:pStyle w:val=\""_s + style + u"\"/>"_s + extra + u"</w:pPr>"_s + content
           + u"</w:p>"_s;
}

QString _tableXml(const MdBlock &block)
{
    const QList<QStringList> rows = block.rows.value_or(QList<QStringList>{});
    // An empty first row must end here, as the column count is the divisor for the width below.
    if (rows.isEmpty() || rows.first().isEmpty())
        return {};
    const qsizetype columns = rows.first().size();
    // Whole units only: three columns get 3212 each, and the remaining 2 are dropped.
    const QString width = QString::number(kTextWidthTwips / columns);
    const QList<MdAlign> aligns = block.aligns.value_or(QList<MdAlign>{});

    QString out = u"<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>"_s;
    // The schema expects the borders in this order.
    for (const char16_t *side : {u"top", u"left", u"bottom", u"right", u"insideH", u"insideV"})
        out += u"<w:"_s + QString::fromUtf16(side)
               + u" w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D8D8DC\"/>"_s;
    out += u"</w:tblBorders></w:tblPr><w:tblGrid>"_s;
    for (qsizetype j = 0; j < columns; ++j)
        out += u"<w:gridCol w:w=\""_s + width + u"\"/>"_s;
    out += u"</w:tblGrid>"_s;

    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += u"<w:tr>"_s;
        // The first row sets the number of columns. A shorter row is filled with empty cells, and
        // cells beyond that number are not written, so the rows match the grid.
        for (qsizetype j = 0; j < columns; ++j) {
            out += u"<w:tc><w:tcPr><w:tcW w:w=\""_s + width + u"\" w:type=\"dxa\"/>"_s;
            if (r == 0)
                out += u"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F5F7\"/>"_s;
            out += u"<w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:pPr><w:pStyle w:val=\"TableCell\"/>"_s;
            const MdAlign align = j < aligns.size() ? aligns[j] : MdAlign::left;
            if (align == MdAlign::right)
                out += u"<w:jc w:val=\"right\"/>"_s;
            else if (align == MdAlign::center)
                out += u"<w:jc w:val=\"center\"/>"_s;
            // The paragraph is written even when there is no text, because Word requires one in
            // each cell.
            out += u"</w:pPr>"_s + _runs(j < rows[r].size() ? rows[r][j] : QString()) + u"</w:p></w:tc>"_s;
        }
        out += u"</w:tr>"_s;
    }
    return out + u"</w:tbl>"_s;
}

// Asks for the size without decoding the picture, which for many formats needs only the header,
// and decodes it in full only when that gives nothing.
QSize _pixelSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (!size.isValid()) {
        // The first reader may have moved the position, and the second has to start at the first
        // byte.
        buffer.seek(0);
        QImageReader decoder(&buffer);
        size = decoder.read().size();
    }
    // A picture that cannot be decoded has size 0 by 0 and counts as 4 by 3 pixels, so the sizes
    // used later as divisors are never zero.
    return {size.width() > 0 ? size.width() : 4, size.height() > 0 ? size.height() : 3};
}

// Reads a picture and works out its name, relation id and size on the page. When the file cannot
// be found or read the result is empty, and the document goes on without the picture.
std::optional<DocxMedia> _loadMedia(const QString &source, int number)
{
    const Result<QString> path = ImageStore::file(source);
    if (!path.ok())
        return std::nullopt;
    QFile file(*path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DocxMedia media;
    media.bytes = file.readAll();
    // readAll returns what it got before a failure without saying so; only the file's error state
    // shows that the bytes are incomplete.
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcExport) << "picture" << source << "could not be read:" << file.errorString();
        return std::nullopt;
    }

    const QSize pixels = _pixelSize(media.bytes);
    qint64 cx = pixels.width() * kEmuPerPixel;
    qint64 cy = pixels.height() * kEmuPerPixel;
    // Pictures that are too large shrink in proportion; smaller ones keep their size. 1200 by 900
    // pixels are 11430000 by 8572500 EMU and become 5486400 by 4114800. The other side is computed
    // first, because it needs the old width.
    if (cx > kMaxWidthEmu) {
        cy = _scaled(cy, kMaxWidthEmu, cx);
        cx = kMaxWidthEmu;
    }
    // Comes second because the height may still be too large after the first step: 1000 by 3000
    // pixels leave it 5486400 wide and 16459200 high, and this makes it 2438400 by 7315200. It
    // only narrows the picture, so the width limit still holds.
    if (cy > kMaxHeightEmu) {
        cx = _scaled(cx, kMaxHeightEmu, cy);
        cy = kMaxHeightEmu;
    }
    media.cx = cx;
    media.cy = cy;

    // Lower case matters because contentTypes compares extensions exactly. Any other suffix, or
    // none, is filed as png, so the package uses only types declared there.
    QString extension = QFileInfo(source).suffix().toLower();
    if (extension != u"png"_s && extension != u"jpg"_s && extension != u"jpeg"_s && extension != u"gif"_s)
        extension = u"png"_s;
    media.fileName = u"image"_s + QString::number(number) + u'.' + extension;
    media.relationId = u"rId"_s + QString::number(number);
    return media;
}

QString _imagePara(const DocxMedia &media, MdAlign align, std::optional<double> widthFactor, int number)
{
    qint64 cx = media.cx;
    qint64 cy = media.cy;
    if (widthFactor) {
        // The factor is a share of the 6 inch maximum, not of the picture's own width. With 0.5 a
        // picture of 5486400 by 4114800 becomes 2743200 by 2057400; the height is computed before
        // the old width is replaced.
        const qint64 newCx = std::llround(*widthFactor * kMaxWidthEmu);
        cy = _scaled(cy, newCx, cx);
        cx = newCx;
    }
    // The picture number names the relationship, so it is a distinct,
    // non-negative drawing id as well.
    const QString id = QString::number(number & 0x7FFFFFFF);
    // Used for both the space in the line and the shape itself; if the two differed, the picture
    // would not fit its space.
    const QString extent = u"cx=\""_s + QString::number(cx) + u"\" cy=\""_s + QString::number(cy) + u"\""_s;
    return u"<w:p><w:pPr><w:jc w:val=\""_s + mdAlignName(align) + u"\"/></w:pPr><w:r><w:drawing>"_s
           + u"<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"_s
           + u"<wp:extent "_s + extent + u"/>"_s
           + u"<wp:docPr id=\""_s + id + u"\" name=\""_s + media.fileName + u"\"/>"_s
           + u"<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"_s
           + u"<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\""_s + media.fileName
           + u"\"/><pic:cNvPicPr/></pic:nvPicPr>"_s
           + u"<pic:blipFill><a:blip r:embed=\""_s + media.relationId
           + u"\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"_s
           + u"<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "_s + extent
           + u"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"_s
           + u"</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"_s;
}

// Markers are plain text with a space behind, not Word numbering, so the package needs no
// numbering part and an ordered item keeps the number from its block.
QString _listMarker(const MdBlock &block)
{
    switch (block.type) {
    case MdType::todo:
        return block.checked ? u"☑ "_s : u"☐ "_s;
    case MdType::ordered:
        return QString::number(block.number) + u". "_s;
    default:
        return u"• "_s;
    }
}

} // namespace

QByteArray buildDocx(const QString &markdown)
{
    QString body;
    QList<DocxMedia> media;
    int imageCounter = 0;
    for (const MdBlock &block : parseMarkdownBlocks(markdown)) {
        switch (block.type) {
        case MdType::h1:
            body += _paragraph(u"Heading1"_s, _runs(block.text));
            break;
        case MdType::h2:
            body += _paragraph(u"Heading2"_s, _runs(block.text));
            break;
        case MdType::h3:
            body += _paragraph(u"Heading3"_s, _runs(block.text));
            break;
        case MdType::h4:
        case MdType::h5:
        case MdType::h6:
            body += _paragraph(u"Heading4"_s, _runs(block.text));
            break;
        case MdType::paragraph:
            body += _paragraph(u"Normal"_s, _runs(block.text));
            break;
        case MdType::quote:
            body += _paragraph(u"Quote"_s, _runs(block.text));
            break;
        case MdType::code:
            // Each line becomes its own paragraph, so three lines give three, which the unspaced
            // CodeBlock style shows as one block.
            for (const QString &line : block.text.split(u'\n'))
                body += _paragraph(u"CodeBlock"_s, _run(line));
            break;
        case MdType::hr:
            body += u"<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" "
                    "w:color=\"E0E0E4\"/></w:pBdr></w:pPr></w:p>"_s;
            break;
        case MdType::image:
            // Counted before loading, so a picture that fails leaves a gap: the names may be
            // image1 and image3, but no number is used twice.
            ++imageCounter;
            if (std::optional<DocxMedia> picture = _loadMedia(block.text, imageCounter)) {
                // The paragraph must be built before the next line moves the picture into the list
                // and leaves its strings and bytes unspecified.
                body += _imagePara(*picture, block.align, block.widthFactor, imageCounter);
                media.append(std::move(*picture));
            }
            break;
        case MdType::bullet:
        case MdType::ordered:
        case MdType::todo:
            // The marker begins 240 twentieths of a point from the margin, and wrapped lines begin
            // at 480, clear of the marker.
            body += _paragraph(u"Normal"_s, _run(_listMarker(block)) + _runs(block.text),
                               u"<w:ind w:left=\"480\" w:hanging=\"240\"/>"_s);
            break;
        case MdType::table:
            body += _tableXml(block);
            break;
        case MdType::math:
            body += _paragraph(u"MathBlock"_s, _run(block.text, {.math = true}));
            break;
        }
    }

    ZipWriter zip;
    // The entry names are fixed by the package format or by the targets in the relation parts, so
    // a name changed here has to be changed there too. toUtf8 matches the encoding stated in each
    // part.
    zip.add(u"[Content_Types].xml"_s, DocxParts::contentTypes(media).toUtf8());
    zip.add(u"_rels/.rels"_s, DocxParts::packageRelations().toUtf8());
    zip.add(u"word/document.xml"_s, DocxParts::document(body).toUtf8());
    zip.add(u"word/styles.xml"_s, DocxParts::styles().toUtf8());
    zip.add(u"word/_rels/document.xml.rels"_s, DocxParts::documentRelations(media).toUtf8());
    // Only pictures that were loaded are in the list, so each relation to a picture has its file
    // in the archive.
    for (const DocxMedia &picture : media)
        zip.add(u"word/media/"_s + picture.fileName, picture.bytes);
    Result<QByteArray> bytes = zip.finish();
    // A failed archive becomes an exception with a message for the user in front of the cause, so
    // the caller never receives incomplete bytes.
    if (!bytes.ok())
        throw AppError(trPair(u"Word 文档生成失败："_s, u"Failed to write the Word document: "_s)
                       + bytes.error().message);
    return std::move(bytes).value();
}
