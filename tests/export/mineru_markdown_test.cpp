/*
 * Feeds short Markdown texts to processMineruMarkdown and checks what it returns and what it
 * leaves on disk. Two temporary folders serve each test: base plays the converter's output with
 * prepared picture files, and store receives the pictures under lib/images. The tests call run()
 * and compare the returned text and count with the names and bytes found by stored() and
 * storedBytes(). Stored names hold a time and a random part, so expected texts are built from the
 * names found.
 */
#include "app/export/mineru_markdown.h"
#include "app/export/pdf_import.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class MineruMarkdownTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && store.isValid());
        write(u"images/a.jpeg"_s, "A");
        write(u"images/b.PNG"_s, "B");
        write(u"fig"_s, "F");
        write(u"secret.png"_s, "S");
        // The link sits inside base and has a picture's extension, yet its target lies outside, so
        // a check of the path text alone would accept it.
        QFile::link(u"/etc/passwd"_s, base.filePath(u"images/link.png"_s));
    }

    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = base.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    MineruMarkdown run(const QString &text) { return processMineruMarkdown(text, images(), base.path()); }
    QString images() const { return store.filePath(u"lib/images"_s); }
    // Name order equals text order for up to nine pictures: the 13-digit time sorts first, then
    // the number as text, where 10 would come before 2.
    QStringList stored() const { return QDir(images()).entryList(QDir::Files, QDir::Name); }
    // Gives an empty array for a file that cannot be opened, which cannot equal the non-empty
    // bytes the tests expect.
    QByteArray storedBytes(const QString &name) const
    {
        QFile file(QDir(images()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir base;
    QTemporaryDir store;
};

// Picture names: "pdf_" + milliseconds + "_" + number + "_" + random + extension.
const QRegularExpression pictureName(u"^pdf_\\d{13}_(\\d+)_\\d{1,4}(\\.\\w+)$"_s);

TEST_F(MineruMarkdownTest, PictureFilesAreCopiedFromInsideTheOutputOnly)
{
    const QString outside = base.filePath(u"secret.png"_s);
    const MineruMarkdown result = run(u"![a](images/a.jpeg) ![b](images/b.PNG) ![f](fig)\n"
                                      "![w](https://x.org/a.png) ![h](http://x.org/b.png)\n"
                                      "![up](images/../secret.png) ![abs](%1) ![l](images/link.png)\n"
                                      "![gone](images/missing.png)"_s.arg(outside));
    const QStringList names = stored();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(result.imageCount, 3);
    QStringList extensions;
    for (const QString &name : names) {
        const auto match = pictureName.match(name);
        ASSERT_TRUE(match.hasMatch()) << name.toStdString();
        extensions.append(match.captured(2));
    }
    // Sorted by name, the numbers 1..3 follow the order in the text.
    EXPECT_EQ(extensions, (QStringList{u".jpg"_s, u".png"_s, u".jpg"_s}));
    EXPECT_EQ(storedBytes(names[0]), "A");
    EXPECT_EQ(storedBytes(names[1]), "B");
    // Web addresses and refused references stay as written. One arg() call fills in all four
    // values, so a percent sign inside a value is not taken for a placeholder.
    EXPECT_EQ(result.markdown, u"![a](%1) ![b](%2) ![f](%3)\n"
                               "![w](https://x.org/a.png) ![h](http://x.org/b.png)\n"
                               "![up](images/../secret.png) ![abs](%4) ![l](images/link.png)\n"
                               "![gone](images/missing.png)"_s.arg(names[0], names[1], names[2], outside));
}

TEST_F(MineruMarkdownTest, EmbeddedPicturesAreDecodedOrDropped)
{
    // The line break and space inside the first payload must be skipped: iVBORw== then decodes to
    // the bytes 89 50 4E 47. The payload A holds only six bits, too few for one byte.
    const MineruMarkdown result = run(u"x ![p](data:image/png;base64,iVBO\n Rw==) y "
                                      "![bad](data:image/jpeg;base64,A) z ![w](data:image/webp;base64,UklGRg==)"_s);
    const QStringList names = stored();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(result.imageCount, 2);
    const auto first = pictureName.match(names[0]);
    const auto second = pictureName.match(names[1]);
    // The dropped picture takes no number: the WebP one after it is 2, not 3.
    EXPECT_EQ(first.captured(1) + first.captured(2), u"1.png"_s);
    EXPECT_EQ(second.captured(1) + second.captured(2), u"2.webp"_s);
    EXPECT_EQ(storedBytes(names[0]), QByteArray("\x89PNG", 4));
    EXPECT_EQ(storedBytes(names[1]), QByteArray("RIFF"));
    EXPECT_EQ(result.markdown, u"x ![p](%1) y  z ![w](%2)"_s.arg(names[0], names[1]))
        << "the undecodable picture is gone, and a stored one is not copied twice";
}

TEST_F(MineruMarkdownTest, FootnotesBecomeQuotesAndSuperscriptsPlainText)
{
    const MineruMarkdown result =
        run(u"\n Body<sup>2</sup> text\n<small><span class=\"f\" data-block-type=\"page_footnote\">"
            "<sup>1</sup> See the appendix</span></small>\n"_s);
    EXPECT_EQ(result.markdown, u"Body2 text\n> 1 See the appendix"_s);
    EXPECT_EQ(result.imageCount, 0);
}

TEST_F(MineruMarkdownTest, AFailingCopyFailsTheImport)
{
    // The images folder cannot exist: a file stands where its parent should.
    QFile blocker(store.filePath(u"lib"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(run(u"![a](images/a.jpeg)"_s), PdfImportException);
    const MineruMarkdown embedded = run(u"a ![p](data:image/png;base64,iVBORw==) b"_s);
    EXPECT_EQ(embedded.markdown, u"a  b"_s) << "an embedded picture that cannot be written is dropped";
    // The picture decoded, so it counts although it could not be written; one that does not decode
    // is not counted.
    EXPECT_EQ(embedded.imageCount, 1);
}

} // namespace
