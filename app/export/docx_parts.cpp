/*
 * Supplies the XML parts of a Word package as strings; writing them into the archive is left to
 * the caller. The package relations lead a reader to the main document, and the document relations
 * lead from there to the styles and pictures. The same media list must go to contentTypes and
 * documentRelations, and its file names and relation ids must be the ones used in the archive and
 * the body. Values are inserted without escaping, so they must already be valid in XML.
 */
#include "app/export/docx_parts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Begins each part, since XML allows nothing, not even a space, before the declaration. It
// promises UTF-8, so the caller has to encode the strings that way.
const QString kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"_s;

// Both "jpg" and "jpeg" end at the last line, as does any extension not named above it. The
// comparison is exact, so extensions are expected in lower case.
QString _imageContentType(const QString &extension)
{
    if (extension == u"png"_s)
        return u"image/png"_s;
    if (extension == u"gif"_s)
        return u"image/gif"_s;
    return u"image/jpeg"_s;
}

QString _extensionOf(const QString &fileName)
{
    // For "image3.png" the dot is at 6 and the text from 7 on is "png". Without a dot lastIndexOf
    // gives -1 and the whole name is returned.
    return fileName.mid(fileName.lastIndexOf(u'.') + 1);
}

} // namespace

namespace DocxParts {

// Tells a reader the type of each part, by extension for the relations and pictures and by full
// name for the document and the styles.
QString contentTypes(const QList<DocxMedia> &media)
{
    QString out = kDeclaration
                  + u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
                    "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
                    "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"_s;
    // An extension may be declared only once in a package, so repeats are skipped: image1.png,
    // image2.jpg and image3.png give two entries, one for png and one for jpg.
    QStringList seen;
    for (const DocxMedia &picture : media) {
        const QString extension = _extensionOf(picture.fileName);
        if (seen.contains(extension))
            continue;
        seen.append(extension);
        out += u"  <Default Extension=\""_s + extension + u"\" ContentType=\""_s + _imageContentType(extension)
               + u"\"/>\n"_s;
    }
    // These two parts also end in "xml", whose default type says only that they are XML. The
    // entries by name take precedence and tell Word what they hold.
    return out
           + u"  <Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
             "  <Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
             "</Types>\n"_s;
}

// The entry point of the package: a reader looks here first to find the main document. The target
// is relative to the root of the package.
QString packageRelations()
{
    return kDeclaration
           + u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
             "  <Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>\n"
             "</Relationships>\n"_s;
}

// Links the ids used in the body to files. Targets are relative to the word folder, so
// "media/image1.png" means the archive entry "word/media/image1.png". The id of the styles has no
// number, which keeps it apart from picture ids such as "rId1".
QString documentRelations(const QList<DocxMedia> &media)
{
    QString out = kDeclaration
                  + u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                    "  <Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>\n"_s;
    for (const DocxMedia &picture : media)
        out += u"  <Relationship Id=\""_s + picture.relationId
               + u"\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/"_s
               + picture.fileName + u"\"/>\n"_s;
    return out + u"</Relationships>\n"_s;
}

// Wraps finished body XML in the root element. The body may use only the namespace prefixes
// declared here, and a new prefix must be added here first or the part is not well-formed.
QString document(const QString &body)
{
    // The section properties have to be the last child of the body. Page sizes are in twentieths
    // of a point: 11906 by 16838 is A4 and 1134 is 20 mm, which leaves 11906 - 2 × 1134 = 9638 for
    // the text. The table code in the document writer relies on that width, so margins must be
    // changed in both places.
    return kDeclaration
           + u"<w:document\n"
             "  xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
             "  xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"\n"
             "  xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"\n"
             "  xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"\n"
             "  xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">\n"
             "  <w:body>\n"_s
           + body
           + u"\n    <w:sectPr>\n"
             "      <w:pgSz w:w=\"11906\" w:h=\"16838\"/>\n"
             "      <w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\"\n"
             "               w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/>\n"
             "    </w:sectPr>\n"
             "  </w:body>\n"
             "</w:document>\n"_s;
}

// Defines the styles the document body refers to by styleId; renaming one here without changing
// the body would leave its paragraphs without that look.
QString styles()
{
    // Font sizes are in half points, so 22 is 11 pt and 40 is 20 pt. With the "auto" rule line
    // heights are in 240ths of a line: 336 is 1.4 lines and 264 is 1.1. The outline levels count
    // from 0, so Heading1 to Heading4 have 0 to 3. CodeBlock has no space before or after because
    // each line of code is a paragraph of its own, and any space would open gaps in the block.
    return kDeclaration + uR"xml(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <w:docDefaults>
    <w:rPrDefault><w:rPr><w:rFonts w:ascii="Helvetica Neue" w:hAnsi="Helvetica Neue" w:eastAsia="PingFang SC" w:cs="Helvetica Neue"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:color w:val="1C1C1E"/></w:rPr></w:rPrDefault>
    <w:pPrDefault><w:pPr><w:spacing w:after="150" w:line="336" w:lineRule="auto"/></w:pPr></w:pPrDefault>
  </w:docDefaults>
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="360" w:after="180"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="40"/><w:szCs w:val="40"/><w:color w:val="111114"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="300" w:after="120"/><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/><w:szCs w:val="32"/><w:color w:val="111114"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="100"/><w:outlineLvl w:val="2"/></w:pPr><w:rPr><w:b/><w:sz w:val="27"/><w:szCs w:val="27"/><w:color w:val="111114"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Heading4"><w:name w:val="heading 4"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="200" w:after="80"/><w:outlineLvl w:val="3"/></w:pPr><w:rPr><w:b/><w:sz w:val="24"/><w:szCs w:val="24"/><w:color w:val="111114"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Normal"/><w:pPr><w:pBdr><w:left w:val="single" w:sz="18" w:space="10" w:color="C8C8CE"/></w:pBdr><w:ind w:left="240"/></w:pPr><w:rPr><w:color w:val="5C5C63"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="CodeBlock"><w:name w:val="Code Block"/><w:basedOn w:val="Normal"/><w:pPr><w:shd w:val="clear" w:color="auto" w:fill="F5F5F7"/><w:spacing w:before="0" w:after="0" w:line="264" w:lineRule="auto"/></w:pPr><w:rPr><w:rFonts w:ascii="Menlo" w:hAnsi="Menlo" w:eastAsia="PingFang SC"/><w:sz w:val="18"/><w:szCs w:val="18"/><w:color w:val="2A2A2E"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="TableCell"><w:name w:val="Table Cell"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:before="0" w:after="0" w:line="264" w:lineRule="auto"/></w:pPr><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="MathBlock"><w:name w:val="Math Block"/><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/><w:spacing w:before="120" w:after="120"/></w:pPr><w:rPr><w:rFonts w:ascii="Cambria Math" w:hAnsi="Cambria Math" w:eastAsia="PingFang SC"/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="CodeChar"><w:name w:val="Code Char"/><w:rPr><w:rFonts w:ascii="Menlo" w:hAnsi="Menlo" w:eastAsia="PingFang SC"/><w:sz w:val="20"/><w:shd w:val="clear" w:color="auto" w:fill="F2F2F5"/></w:rPr></w:style>
</w:styles>
)xml"_s;
}

} // namespace DocxParts
