/*
 * Builds .docx packages from Markdown with buildDocx and examines them at three levels: the zip
 * entries, the XML text inside them, and what other programs read from the finished file. The
 * helpers unzip the package in memory and pick out one part or just the document body. Pictures
 * come from the folder managed by ImageStore, so the fixture prepares that folder before a test
 * and the test fills it before calling buildDocx. The last two tests start external processes and
 * work on a copy in a temporary directory.
 */
#include "app/data/notes/image_store.h"
#include "app/export/docx_writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// One file of the package with its content already decompressed; deflated records how it was
// stored.
struct Entry {
    QString name;
    QByteArray bytes;
    bool deflated = false;
};

// Reads the package with libzip in archive order. A package that cannot be opened adds a test
// failure and yields an empty list, so callers continue without a crash and fail on their own
// expectations as well.
QList<Entry> unzip(const QByteArray &package)
{
    QList<Entry> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with package, which has to outlive the archive.
    zip_source_t *source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    // ZIP_CHECKCONS asks libzip for stricter consistency checks, so a package that a lenient
    // reader would accept can still fail here.
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        ADD_FAILURE() << "not a zip archive: " << zip_error_strerror(&error);
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and zip_close releases it.
        zip_source_free(source);
        return entries;
    }
    int commentLength = -1;
    zip_get_archive_comment(archive, &commentLength, 0);
    EXPECT_EQ(commentLength, 0);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // The size in the directory is that of the uncompressed data, so the buffer can be
        // allocated once and filled by a single read.
        Entry entry{QString::fromUtf8(stat.name), QByteArray(qsizetype(stat.size), Qt::Uninitialized),
                    stat.comp_method == ZIP_CM_DEFLATE};
        EXPECT_EQ(stat.encryption_method, ZIP_EM_NONE);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.append(entry);
    }
    zip_close(archive);
    return entries;
}

// Returns a part decoded as UTF-8. A missing name records a failure and gives an empty string
// instead of stopping the test.
QString part(const QList<Entry> &entries, const QString &name)
{
    for (const Entry &entry : entries)
        if (entry.name == name)
            return QString::fromUtf8(entry.bytes);
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

// Reads to the end of the XML, because a reader only notices an error when it reaches it. This
// checks syntax, not whether the elements are valid for Word.
bool wellFormed(const QByteArray &xml, QString *why = nullptr)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (why)
        *why = reader.errorString();
    return !reader.hasError();
}

// The document body between <w:body> and the section properties.
QString bodyOf(const QString &markdown)
{
    const QString document = part(unzip(buildDocx(markdown)), u"word/document.xml"_s);
    // The 9 skips the opening tag and its line break. The section properties follow the content on
    // a new line with four spaces, which marks where the body stops.
    const qsizetype start = document.indexOf(u"<w:body>\n"_s) + 9;
    return document.mid(start, document.indexOf(u"\n    <w:sectPr>"_s) - start);
}

// Gives each test a picture folder and removes it afterwards, so files written by one test cannot
// be found by another.
class DocxWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // ImageStore keeps its state outside this object, so it is reset before ensure is asked
        // for the folder.
        ImageStore::resetForTesting();
        const Result<QString> folder = ImageStore::ensure();
        ASSERT_TRUE(folder.ok());
        images = *folder;
    }
    void TearDown() override
    {
        QDir(images).removeRecursively();
        ImageStore::resetForTesting();
    }

    // Saves a plain picture of the given size in pixels. The format argument, not the extension in
    // the name, decides how the file is encoded. A failed assertion leaves only this helper, not
    // the calling test.
    void picture(const QString &name, int width, int height, const char *format = "PNG")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QDir(images).filePath(name), format));
    }
    // Writes a file that exists but cannot be decoded, which is a different case from a name with
    // no file.
    void garbage(const QString &name)
    {
        QFile file(QDir(images).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    // Path of the folder returned by ImageStore::ensure; the helpers write to it and the Markdown
    // names files in it.
    QString images;
};

TEST_F(DocxWriterTest, AnEmptyNoteIsAValidPackageWithOnlyTheSection)
{
    const QList<Entry> entries = unzip(buildDocx(u""_s));
    QStringList names;
    for (const Entry &entry : entries) {
        names.append(entry.name);
        // Even the smallest parts are compressed; none is stored as it is.
        EXPECT_TRUE(entry.deflated) << entry.name.toStdString();
        QString why;
        EXPECT_TRUE(wellFormed(entry.bytes, &why)) << entry.name.toStdString() << ": " << why.toStdString();
        EXPECT_FALSE(entry.bytes.startsWith("\xEF\xBB\xBF"));
    }
    // The order is compared too: the content types come first and the relationships of the
    // document last.
    EXPECT_EQ(names, (QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"word/document.xml"_s,
                                  u"word/styles.xml"_s, u"word/_rels/document.xml.rels"_s}));
    // Sizes are in twentieths of a point: 11906 by 16838 is A4, and 1134 is a margin of 2 cm. The
    // line that would hold the content stays blank.
    EXPECT_TRUE(part(entries, u"word/document.xml"_s)
                    .endsWith(u"  <w:body>\n\n    <w:sectPr>\n      <w:pgSz w:w=\"11906\" w:h=\"16838\"/>\n"
                              "      <w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\"\n"
                              "               w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/>\n"
                              "    </w:sectPr>\n  </w:body>\n</w:document>\n"_s));
}

TEST_F(DocxWriterTest, WritesBlocksAndRunsAsStyledParagraphs)
{
    // Each expected text is a fragment that has to occur somewhere in the body, so some cases give
    // whole paragraphs and others only the runs that matter. A code block becomes one paragraph
    // per line, and its blank line a paragraph without a run. List marks and numbers are ordinary
    // text in a run of their own.
    struct Case {
        const char *markdown;
        const char *xml;
    } cases[] = {
        {"two\nlines", "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">two</w:t>"
                       "<w:br/><w:t xml:space=\"preserve\">lines</w:t></w:r></w:p>"},
        {"```\na\n\nb\n```", "<w:p><w:pPr><w:pStyle w:val=\"CodeBlock\"/></w:pPr><w:r><w:t xml:space=\"preserve\">a"
                             "</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"CodeBlock\"/></w:pPr></w:p>"
                             "<w:p><w:pPr><w:pStyle w:val=\"CodeBlock\"/></w:pPr><w:r><w:t xml:space=\"preserve\">b"
                             "</w:t></w:r></w:p>"},
        {"##### h5", "<w:p><w:pPr><w:pStyle w:val=\"Heading4\"/></w:pPr><w:r><w:t xml:space=\"preserve\">h5</w:t>"
                     "</w:r></w:p>"},
        {"**b** *i* ~~s~~", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">b</w:t></w:r><w:r><w:t "
                            "xml:space=\"preserve\"> </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">"
                            "i</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:rPr><w:strike/></w:rPr>"},
        {"`c<d`", "<w:r><w:rPr><w:rStyle w:val=\"CodeChar\"/></w:rPr><w:t xml:space=\"preserve\">c&lt;d</w:t></w:r>"},
        {"[text](https://x.org)", "<w:r><w:t xml:space=\"preserve\">text</w:t></w:r></w:p>"},
        {"- [x] done", "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:ind w:left=\"480\" w:hanging=\"240\"/></w:pPr>"
                       "<w:r><w:t xml:space=\"preserve\">☑ </w:t></w:r><w:r><w:t xml:space=\"preserve\">done</w:t>"
                       "</w:r></w:p>"},
        {"7. seven", "<w:r><w:t xml:space=\"preserve\">7. </w:t></w:r>"},
        {"$$\nx^2\n$$", "<w:p><w:pPr><w:pStyle w:val=\"MathBlock\"/></w:pPr><w:r><w:rPr><w:rFonts "
                        "w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr><w:t xml:space=\"preserve\">x^2"
                        "</w:t></w:r></w:p>"},
        {"---", "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"E0E0E4\"/>"
                "</w:pBdr></w:pPr></w:p>"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(bodyOf(QString::fromUtf8(c.markdown)).contains(QString::fromUtf8(c.xml)))
            << c.markdown << "\n" << bodyOf(QString::fromUtf8(c.markdown)).toStdString();
    // Only the text of a link is kept; its address does not reach the body.
    EXPECT_FALSE(bodyOf(u"[text](https://x.org)"_s).contains(u"x.org"_s));
}

TEST_F(DocxWriterTest, TablesShareTheTextWidthAndShadeTheHeader)
{
    const QString xml = bodyOf(u"| a | b | c |\n|---|:-:|--:|\n| 1 | 2 | 3 |"_s);
    // The page width less both margins is 11906 - 2 × 1134 = 9638, and a third of that, rounded
    // down, is 3212.
    EXPECT_EQ(xml.count(u"<w:gridCol w:w=\"3212\"/>"_s), 3);
    EXPECT_EQ(xml.count(u"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F5F7\"/>"_s), 3);
    // Two for each alignment, one in the header row and one in the data row; the left column adds
    // neither.
    EXPECT_EQ(xml.count(u"<w:jc w:val=\"center\"/>"_s), 2);
    EXPECT_EQ(xml.count(u"<w:jc w:val=\"right\"/>"_s), 2);
    EXPECT_TRUE(xml.startsWith(u"<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:top "
                               "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D8D8DC\"/>"_s));
    // The header is told apart by its shading alone, with no bold property on its runs.
    EXPECT_FALSE(xml.contains(u"<w:b/>"_s));
}

TEST_F(DocxWriterTest, PicturesKeepTheirBytesAndFitSixBySixInches)
{
    picture(u"wide.png"_s, 1200, 900);
    picture(u"tall.png"_s, 600, 2000);
    picture(u"small.jpg"_s, 400, 300, "JPEG");
    // The name says webp but the default format writes PNG bytes, which separates a type taken
    // from the content from one taken from the extension.
    picture(u"photo.webp"_s, 40, 30);
    garbage(u"broken.gif"_s);
    const QString markdown = u"![](wide.png)\n\n![](missing.png)\n\n![](tall.png)\n\n![](small.jpg)\n\n"
                             "![](small.jpg){width=50%}\n\n![](photo.webp)\n\n![](broken.gif){align=right}\n"_s;
    const QList<Entry> entries = unzip(buildDocx(markdown));
    QStringList media;
    for (const Entry &entry : entries)
        if (entry.name.startsWith(u"word/media/"_s))
            media.append(entry.name.mid(11));
    // Numbers follow the position of the picture in the text: missing.png uses up 2 without
    // producing a part, and small.jpg, used twice, is stored twice as 4 and 5. The PNG data named
    // photo.webp comes out as .png, while the undecodable file keeps its .gif.
    EXPECT_EQ(media, (QStringList{u"image1.png"_s, u"image3.png"_s, u"image4.jpg"_s, u"image5.jpg"_s,
                                  u"image6.png"_s, u"image7.gif"_s}));
    // Compares with the file on disk to show that the picture was copied and not encoded again.
    QFile webp(QDir(images).filePath(u"photo.webp"_s));
    ASSERT_TRUE(webp.open(QIODevice::ReadOnly));
    for (const Entry &entry : entries)
        if (entry.name == u"word/media/image6.png"_s)
            EXPECT_EQ(entry.bytes, webp.readAll());

    const QString document = part(entries, u"word/document.xml"_s);
    // Collects the attributes of each extent element in document order. The 11 is the length of
    // the searched text, and the search goes on from the end of the element just read, so it ends
    // when no further one is found.
    const QStringList extents = [&] {
        QStringList found;
        qsizetype at = 0;
        while ((at = document.indexOf(u"<wp:extent "_s, at)) >= 0) {
            const qsizetype end = document.indexOf(u"/>"_s, at);
            found.append(document.mid(at + 11, end - at - 11));
            at = end;
        }
        return found;
    }();
    // Sizes are in EMU, 914400 to the inch and 9525 to a pixel at 96 dpi. A width of 1200 pixels
    // exceeds 6 inches, so it becomes 5486400 and the height follows as 5486400 × 900 / 1200 =
    // 4114800. The tall picture is limited by its height of 8 inches, 7315200, which gives a width
    // of 7315200 × 600 / 2000 = 2194560. A percentage is taken of the 6 inches, not of the
    // picture's own width.
    EXPECT_EQ(extents, (QStringList{
                           u"cx=\"5486400\" cy=\"4114800\""_s,           // 1200 × 900 fitted to 6 inches
                           u"cx=\"2194560\" cy=\"7315200\""_s,           // 600 × 2000 fitted, then 8 inches high
                           u"cx=\"3810000\" cy=\"2857500\""_s,           // 400 × 300 at its own size
                           u"cx=\"2743200\" cy=\"2057400\""_s,           // the same at half the text width
                           u"cx=\"381000\" cy=\"285750\""_s,             // 40 × 30
                           u"cx=\"38100\" cy=\"28575\""_s,               // undecodable: 4 × 3
                       }));
    // The alignment belongs to the undecodable picture, which is still placed in the document.
    EXPECT_TRUE(document.contains(u"<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:drawing>"_s));
    // The relationship id carries the same number as the media file, here image7.gif.
    EXPECT_TRUE(document.contains(u"<a:blip r:embed=\"rId7\"/>"_s));

    const QString types = part(entries, u"[Content_Types].xml"_s);
    // Each extension is declared once, in order of first use, although six pictures are stored.
    EXPECT_TRUE(types.contains(u"  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
                               "  <Default Extension=\"png\" ContentType=\"image/png\"/>\n"
                               "  <Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"
                               "  <Default Extension=\"gif\" ContentType=\"image/gif\"/>\n"
                               "  <Override"_s));
    const QString rels = part(entries, u"word/_rels/document.xml.rels"_s);
    EXPECT_TRUE(rels.contains(u"<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                              "2006/relationships/image\" Target=\"media/image3.png\"/>"_s));
    // The skipped number must not leave a relationship behind, since it would point to a part that
    // is not in the package.
    EXPECT_FALSE(rels.contains(u"rId2\""_s));
}

TEST_F(DocxWriterTest, CharactersXmlCannotHoldAreLeftOut)
{
    // The literal suffix keeps the full length, so the embedded null does not end the text. The
    // tab is allowed in XML and stays; U+FFFF and the lone surrogate go, while the emoji, a valid
    // surrogate pair, survives.
    const QString markdown = u"bell\u0007 nul\u0000 form\u000C ok\ttab \uFFFF lone\xD800 pair😀 end"_s;
    const QByteArray package = buildDocx(markdown);
    const QString document = part(unzip(package), u"word/document.xml"_s);
    QString why;
    EXPECT_TRUE(wellFormed(document.toUtf8(), &why)) << why.toStdString();
    // The two spaces before "lone" are those that stood on either side of U+FFFF: a dropped
    // character is not replaced by anything.
    EXPECT_TRUE(document.contains(u"bell nul form ok\ttab  lone pair😀 end"_s)) << document.toStdString();
}

// Reads the package with python-docx, an independent reader of the format.
TEST_F(DocxWriterTest, AnIndependentReaderFindsHeadingsListsTablesAndPictures)
{
    picture(u"p.png"_s, 120, 80);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"note.docx"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buildDocx(u"# Heading one\n\n- first item\n\n| k | v |\n|---|---|\n| key | value |\n\n![](p.png)\n\n"
                         "control\u0001char\n"_s));
    // Closing flushes the data, so the other process sees the complete file.
    file.close();

    const QString script = uR"py(
import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print("P|%s|%s" % (p.style.style_id, p.text))
for t in d.tables:
    for row in t.rows:
        print("R|" + "|".join(c.text for c in row.cells))
print("I|%d" % len(d.inline_shapes))
)py"_s;
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, script, path});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    // A system without the docx module fails here, with the import error in the message; this test
    // has no skip.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(u"P|Heading1|Heading one\n"_s)) << out.toStdString();
    // The bullet is part of the paragraph's text in the Normal style, as the writer uses no Word
    // list.
    EXPECT_TRUE(out.contains(u"P|Normal|• first item\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"R|k|v\nR|key|value\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"P|Normal|controlchar\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"I|1\n"_s)) << out.toStdString();
}

// LibreOffice opens the package and prints it: its text comes back.
TEST_F(DocxWriterTest, LibreOfficeConvertsThePackageToPdf)
{
    const QString office = QStandardPaths::findExecutable(u"soffice"_s);
    // The converter is optional: without soffice on the search path the test is skipped before it
    // creates any files.
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    picture(u"p.png"_s, 60, 40);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"note.docx"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buildDocx(u"# Report\n\nBody **text** \u0002 here.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![](p.png)"_s));
    file.close();

    QProcess convert;
    // The home directory and the profile both lie in the temporary directory, so the conversion
    // neither reads nor changes the user's settings and does not collide with an instance that is
    // already open.
    convert.setProcessEnvironment([&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, dir.path());
        return env;
    }());
    convert.start(office, {u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s), u"--headless"_s,
                           u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, dir.path(), path});
    ASSERT_TRUE(convert.waitForFinished(180000));
    const QString pdf = dir.filePath(u"note.pdf"_s);
    // The existence of the PDF is the test of success; the error output is shown only when it is
    // absent.
    ASSERT_TRUE(QFile::exists(pdf)) << convert.readAllStandardError().toStdString();
    QProcess text;
    // The dash sends the extracted text to standard output.
    text.start(u"pdftotext"_s, {pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(u"Report"_s)) << words.toStdString();
    // The phrase crosses from a bold run into a plain one and over the dropped control character,
    // and has to come back as continuous words.
    EXPECT_TRUE(words.contains(u"Body text here."_s)) << words.toStdString();
}

} // namespace
