/*
 * Exports Markdown through the print host and holds the resulting PDF against what the export
 * preview shows for the same text. Generator functions build documents that put page breaks in
 * many different places; printedPages reads the PDF with poppler's tools, while previewedPages
 * asks an ExportPreview for its pages. Further tests compare single formulas and run export
 * dialogs into the host's errors. The service's hooks, the bridge, the typesetter and the
 * interface language are shared by the whole process, so the fixture sets up what it needs and
 * undoes it after each test.
 */
#include "app/common/tr.h"
#include "app/data/notes/image_store.h"
#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_blocks.h"
#include "app/data/markdown/math_tag.h"
#include "app/export/export_service.h"
#include "app/ui/export/export_block.h"
#include "app/ui/export/export_dialog.h"
#include "app/ui/export/export_preview.h"
#include "app/ui/markdown/math_typesetter.h"
#include "channel/channel_messenger.h"
#include "channel/method_channel.h"
#include "runner/html_pdf_bridge.h"
#include "tests/support/coro_wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The comma expression turns the call into an initialiser, which runs before main and so before
// the application object exists; registering the scheme later than that would be too late.
static const bool kPageSchemeRegistered = (HtmlPdfBridge::registerPageScheme(), true);

namespace {

// The application's export service wired to the real print host, as the
// program wires them at start.
class ExportThroughHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kPageSchemeRegistered);
        // The bridge and the service are given the same messenger, so a call the service sends is
        // answered by the handler registered here.
        HtmlPdfBridge::registerWith(MethodChannel(&m_messenger, u"tessaline/export"_s, ChannelSide::Host));
        ExportService::setHostMessenger(&m_messenger);
        // Stands in for the save dialog, so no export waits for a user; each file lands in the
        // temporary folder under its suggested name.
        ExportService::setSavePathPickerForTesting([this](const QString &suggested, ExportFormat) {
            return std::optional<QString>(m_dir.filePath(suggested));
        });
    }
    void TearDown() override
    {
        // The picker captures this and the messenger is a member, so both hooks must be cleared
        // before the fixture is destroyed. The load bound and the language are reset here as well
        // because a failed ASSERT leaves a test before its own clean-up.
        ExportService::setSavePathPickerForTesting({});
        ExportService::setHostMessenger(nullptr);
        HtmlPdfBridge::shared().setLoadBoundForTesting(HtmlPdfBridge::kLoadBoundMs);
        setEnglishShown(false);
    }

    // The printed PDF's pages, each as its text (poppler's reading).
    QStringList printedPages(const QString &markdown)
    {
        const QByteArray pdf = TestCoro::wait(ExportService::buildExportBytes(markdown, u"Pages"_s, ExportFormat::pdf));
        const QString path = m_dir.filePath(u"pages.pdf"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        file.close();
        QProcess info;
        info.start(u"pdfinfo"_s, {path});
        info.waitForFinished(60000);
        // The page count comes from pdfinfo, independent of how the text splits; without a match
        // it becomes 0 and the returned list is empty.
        const QRegularExpressionMatch pages =
            QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(QString::fromUtf8(info.readAllStandardOutput()));
        EXPECT_TRUE(pages.hasMatch());
        QProcess text;
        text.start(u"pdftotext"_s, {path, u"-"_s});
        text.waitForFinished(60000);
        // A form feed ends every page.
        QStringList texts = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        // Splitting leaves an empty piece after the last form feed: "A\fB\f" gives "A", "B" and
        // "", and a count of 2 cuts the third. Were the text short of pages, the list would be
        // padded with null strings, so its size still equals the page count.
        texts.resize(pages.captured(1).toInt());
        return texts;
    }

    // The preview's pages once every formula of the text has its result,
    // each as the first line of text it opens with.
    static QStringList previewedPages(const QString &markdown)
    {
        ExportPreview preview;
        preview.resize(700, 500);
        preview.setInputs(markdown, 300, ExportPreview::Axis::horizontal);
        preview.show();
        // Polled until no formula is pending. Display formulas are looked up without their tag and
        // with true, inline ones with false. A formula that failed to typeset also counts as
        // settled, so broken TeX does not use up the whole wait.
        const auto typeset = [&markdown] {
            MathTypesetter &typesetter = MathTypesetter::instance();
            for (const MdBlock &block : parseMarkdownBlocks(markdown)) {
                if (block.type == MdType::math) {
                    if (typesetter.lookup(stripMathTag(block.text).body, true).state == MathTypesetter::State::pending)
                        return false;
                    continue;
                }
                for (const InlineRun &run : parseInline(block.text)) {
                    if (run.math && typesetter.lookup(run.text, false).state == MathTypesetter::State::pending)
                        return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(typeset, 120000));
        // Runs the events still queued, so that updates set off by the last results can reach the
        // preview before its pages are read.
        QApplication::processEvents();
        QStringList openings;
        for (qsizetype i = 0; i < preview.pages().size(); ++i)
            openings.append(preview.pageOpening(int(i)));
        return openings;
    }

    ChannelMessenger m_messenger;
    QTemporaryDir m_dir;
};

// Paragraph p gets p % 5 + 1 sentences, picked by a fixed formula so that each run yields the same
// text: p = 3 takes sentences 3, 0, 3, 0. Every paragraph, the last included, ends in a blank
// line, which headings() relies on.
QString prose(int paragraphs)
{
    const QStringList sentences{
        u"The committee met on a grey morning to weigh the last quarter's figures against the plan."_s,
        u"会议记录整理完毕后，我们把需要跟进的事项逐条列出，并约定下周再碰一次。"_s,
        u"Nobody expected the survey to return so many answers, and fewer still expected them to agree."_s,
        u"Short one."_s,
        u"第三季度的数据和计划相比略有出入，主要差在物流成本上。"_s,
        u"A longer thought follows here, winding through clauses, asides and qualifications before it ends."_s,
    };
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        for (int s = 0; s <= p % 5; ++s)
            text += sentences[(p * 7 + s * 3) % sentences.size()] + u' ';
        text += u"\n\n"_s;
    }
    return text;
}

// Headings, code, lists, a quote, a table and pictures of the image store.
QString mixed(int sections)
{
    QImage picture(400, 240, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x77, 0xAA));
    // The pictures must be in the store before the text is exported or previewed, since the
    // Markdown names them without a folder.
    const QString images = *ImageStore::ensure();
    picture.save(QDir(images).filePath(u"wide.png"_s));
    picture.scaled(200, 300).save(QDir(images).filePath(u"tall.png"_s));
    QString text = u"# Field report\n\n"_s;
    for (int i = 0; i < sections; ++i) {
        text += u"## Section %1\n\nSome words to open the section, long enough to wrap once on the page at "
                "its usual width.\n\n"_s.arg(i + 1);
        text += u"```\nfor (int i = 0; i < n; ++i)\n    total += values[i];\nreturn total;\n```\n\n"_s;
        text += u"### Findings\n\n- first point\n- second point, a little longer\n1. ordered\n\n"_s;
        // Even sections get the tall picture at half width, odd ones the wide picture at its own
        // size, so section heights alternate.
        text += i % 2 ? u"![](wide.png)\n\n"_s : u"![](tall.png){width=50%}\n\n"_s;
        text += u"> A quoted remark from the field notes.\n\n| Item | Count |\n|---|---:|\n| bolts | 12 |\n\n"_s;
    }
    return text;
}

// Poppler and the preview may space and break the same line differently, so texts are compared
// with all whitespace removed.
QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(u"\\s"_s));
}

// Sections whose headings fall at many heights of a page.
QString headings(int sections)
{
    QString text;
    for (int i = 0; i < sections; ++i) {
        text += (i % 3 ? u"### Part %1\n\n"_s : u"## Chapter %1\n\n"_s).arg(i + 1);
        // Picks the last paragraph of a prose text of 1 to 9 paragraphs. Because prose ends in a
        // blank line, section -1 is empty and -2 is the last real one: i = 2 gives 10 % 9 + 1 = 2,
        // so the second paragraph, with two sentences.
        text += prose(i * 5 % 9 + 1).section(u"\n\n"_s, -2, -2) + u"\n\n"_s;
    }
    return text;
}

QString lists(int items)
{
    QString text = u"# Packing list\n\n"_s;
    for (int i = 0; i < items; ++i) {
        // Every fourth item is long enough to wrap, which keeps line heights from adding up to a
        // regular pattern.
        const QString words = i % 4 == 3 ? u"an item long enough to wrap onto a second line of the page, with "
                                           "a few more words to be sure that it really does wrap"_s
                                         : u"item %1"_s.arg(i + 1);
        // Items run in cycles of 30: ten bullets, ten numbered items, ten task items. For the
        // numbered ones i % 30 goes from 10 to 19, so subtracting 9 numbers them 1 to 10 in every
        // cycle.
        text += i % 30 < 10 ? u"- "_s + words + u'\n'
                : i % 30 < 20 ? u"%1. "_s.arg(i % 30 - 9) + words + u'\n'
                              : (i % 2 ? u"- [x] "_s : u"- [ ] "_s) + words + u'\n';
        if (i % 30 == 29)
            text += u"\nBetween the lists.\n\n"_s;
    }
    return text;
}

QString formulas(int count)
{
    const QStringList tex{
        u"\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}"_s,
        u"\\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt{\\pi}}{2}"_s,
        u"E = mc^2"_s,
        u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}"_s,
    };
    QString text = u"# Formulas\n\n"_s;
    // The TeX is filled in by the last arg call, so no later call searches it for place markers.
    for (int i = 0; i < count; ++i)
        text += u"Step %1 of the derivation reads as follows.\n\n$$\n%2\n$$\n\n"_s.arg(i + 1).arg(tex[i % tex.size()]);
    return text;
}

// Display formulas numbered by their tags, some with labels.
QString taggedFormulas(int count)
{
    QString text = u"# Numbered formulas\n\n"_s;
    // The first arg fills every %1, so the sentence, the subscript and the tag share a number; the
    // second puts in a label or nothing. For i = 1 that is equation 2 with \label{eq:2} and
    // \tag{2}.
    for (int i = 0; i < count; ++i)
        text += u"Equation %1 follows.\n\n$$\n\\bar{x}_{%1} = \\frac{1}{n}\\sum_{i=1}^{n} x_i %2\\tag{%1}\n$$\n\n"_s
                    .arg(i + 1)
                    .arg(i % 2 ? u"\\label{eq:%1} "_s.arg(i + 1) : QString());
    return text;
}

QString code(int blocks)
{
    QString text = u"# Listings\n\n"_s;
    for (int i = 0; i < blocks; ++i) {
        text += u"Listing %1 follows.\n\n```\n"_s.arg(i + 1);
        // Listings have 3 to 33 lines, as i * 7 is reduced by 31 before 3 is added: i = 4 gives 31
        // lines, i = 5 only 7. Long ones are likely to meet a page end.
        for (int line = 0; line < 3 + i * 7 % 31; ++line)
            text += u"value_%1 = compute(%1, total);\n"_s.arg(line);
        text += u"```\n\n"_s;
    }
    return text;
}

QString pictures(int count)
{
    const QString images = *ImageStore::ensure();
    QString text = u"# Album\n\n"_s;
    for (int i = 0; i < count; ++i) {
        const QString name = u"picture-%1.png"_s.arg(i);
        // Widths stay within 300 to 599 and heights within 100 to 699. Picture 5 is 485 by 665 and
        // picture 6 is 522 by 178, so tall and flat ones follow each other.
        QImage picture(300 + i * 37 % 300, 100 + i * 113 % 600, QImage::Format_RGB32);
        picture.fill(QColor(0x55, 0x88, 0x33));
        picture.save(QDir(images).filePath(name));
        text += u"Picture %1 below.\n\n![](%2)\n\n"_s.arg(i + 1).arg(name);
    }
    return text;
}

QString tables(int count)
{
    QString text = u"# Tables\n\n"_s;
    for (int i = 0; i < count; ++i) {
        text += u"Table %1.\n\n| Name | Note | Count |\n|---|---|---:|\n"_s.arg(i + 1);
        // Between 2 and 18 rows: i = 3 gives 17, i = 4 gives 5. Rows 0, 3, 6 and so on carry the
        // long note, so row heights differ within a table.
        for (int row = 0; row < 2 + i * 5 % 17; ++row)
            text += row % 3 ? u"| row %1 | short | %1 |\n"_s.arg(row)
                            : u"| row %1 | a longer note that wraps in its cell of the table | %1 |\n"_s.arg(row);
        text += u'\n';
    }
    return text;
}

QString chinese(int paragraphs)
{
    // The sentence has no spaces, so lines have to break between characters rather than between
    // words.
    const QString sentence = u"春天来了，果园里的花一树接一树地开，我们每天早上沿着北门进去，逐行记下每棵树的情况。"_s;
    QString text = u"# 果园记录\n\n"_s;
    for (int i = 0; i < paragraphs; ++i)
        text += sentence.repeated(1 + i % 6) + u"\n\n"_s;
    return text;
}

QString inlineFormulas(int paragraphs)
{
    QString text = u"# Notes with formulas\n\n"_s;
    // The number goes into two of the three formulas, so each paragraph brings new TeX to typeset,
    // while $x^2$ is the same throughout.
    for (int i = 0; i < paragraphs; ++i)
        text += u"Note %1: the ratio $\\frac{a_%1}{b_%1}$ stays below $x^2$ for every step, so the sum "
                "$\\sum_{k=1}^{%1} k$ is bounded as the notes say.\n\n"_s.arg(i + 1);
    return text;
}

TEST_F(ExportThroughHostTest, ThePreviewShowsThePagesThePdfHas)
{
    const struct {
        const char *what;
        QString markdown;
    } documents[] = {
        {"short", u"# A short note\n\nOne paragraph. 一段中文。"_s},
        {"prose", prose(40)},
        {"long prose", prose(90)},
        {"mixed", mixed(6)},
        {"headings near page ends", headings(70)},
        {"long lists", lists(150)},
        {"display formulas", formulas(36)},
        {"numbered formulas", taggedFormulas(30)},
        {"code blocks", code(20)},
        {"pictures", pictures(14)},
        {"tables", tables(16)},
        {"Chinese text", chinese(50)},
        {"inline formulas", inlineFormulas(60)},
    };
    for (const auto &document : documents) {
        const QStringList printed = printedPages(document.markdown);
        const QStringList previewed = previewedPages(document.markdown);
        EXPECT_EQ(previewed.size(), printed.size()) << document.what;
        // A page that opens with text opens with the same line on paper.
        for (qsizetype i = 0; i < std::min(previewed.size(), printed.size()); ++i) {
            // The first 12 characters without whitespace are enough to tell the line: "The
            // committee met" becomes "Thecommittee". They are sought in the first three printed
            // lines, which leaves room for poppler splitting a line. A page opening with no text,
            // such as one with a picture, is skipped.
            const QString opening = withoutSpaces(previewed[i]).left(12);
            if (opening.isEmpty())
                continue;
            EXPECT_TRUE(withoutSpaces(printed[i].section(u'\n', 0, 2)).contains(opening))
                << document.what << ", page " << i + 1 << ": " << opening.toStdString() << " / "
                << printed[i].left(120).toStdString();
        }
    }
}

// A display formula's block laid out at the page's content width once its
// formula has a result.
std::unique_ptr<ExportBlock> typesetBlock(const QString &tex)
{
    const QList<MdBlock> blocks = parseMarkdownBlocks(u"$$\n"_s + tex + u"\n$$\n"_s);
    EXPECT_EQ(blocks.size(), 1);
    auto block = std::make_unique<ExportBlock>(blocks.first());
    block->layout(513.36);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return MathTypesetter::instance().lookup(stripMathTag(tex).body, true).state
                   != MathTypesetter::State::pending;
        },
        120000));
    // The formula had no settled result for certain at the first layout, so the block is laid out
    // again now that the lookup is no longer pending.
    block->layout(513.36);
    return block;
}

// Every line of text the block shows, top to bottom.
QStringList shownLines(const ExportBlock &block)
{
    QStringList lines;
    // Probes the height in steps of one unit, so the same line is met many times and taken once.
    // Two equal lines directly below each other would therefore also count as one.
    for (double y = 0; y < block.height(); y += 1) {
        const QString line = block.lineFrom(y);
        if (!line.isEmpty() && (lines.isEmpty() || lines.last() != line))
            lines << line;
    }
    return lines;
}

// Whether anything is drawn in the right-most part of the block.
bool inksTheRightEnd(const ExportBlock &block)
{
    // The 513.36 units of the layout width, rounded up to whole pixels.
    QImage picture(514, int(std::ceil(block.height())), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    block.paint(painter);
    painter.end();
    // Looks at the last 40 columns, 474 to 513. Only pixels darker than a grey of 160 count, so
    // faint edges and pale backgrounds do not pass for ink.
    for (int x = 514 - 40; x < 514; ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (qGray(picture.pixel(x, y)) < 160)
                return true;
        }
    }
    return false;
}

TEST_F(ExportThroughHostTest, TheFormulasOfThePreviewReadAsThePrintedOnes)
{
    const QString tagged = u"\\bar{x} = \\frac{1}{n}\\sum_{i=1}^{n} x_i \\tag{1}"_s;
    const QString labelled = u"E = mc^2 \\label{eq:energy}"_s;
    // The \left( has no matching \right, which is what keeps this formula from being typeset.
    const QString broken = u"\\frac{1}{2-\\sqrt{x}}+\\left(\\frac{a_1+a_2+a_3+a_4+a_5+a_6+a_7+a_8}{b_1+b_2+b_3+b_4+b_5+b_6+b_7+b_8+b_9}"
                           "+\\frac{c_1+c_2+c_3+c_4+c_5+c_6+c_7+c_8}{d_1+d_2+d_3+d_4+d_5+d_6+d_7+d_8+d_9}"_s;
    // The source of the broken formula is printed as text, but it contains none of the three
    // commands checked below, so a hit can only come from the other two formulas.
    const QString printed =
        printedPages(u"Before.\n\n$$\n%1\n$$\n\n$$\n%2\n$$\n\n$$\n%3\n$$\n\nAfter.\n"_s.arg(tagged, labelled, broken))
            .join(u'\n');

    // Typeset on paper (drawn glyphs, no TeX left in the text); in the
    // preview a picture with its tag drawn at the right end, no TeX shown.
    for (const QString &command : {u"\\tag"_s, u"\\label"_s, u"\\bar"_s})
        EXPECT_FALSE(printed.contains(command)) << printed.toStdString();
    const std::unique_ptr<ExportBlock> taggedBlock = typesetBlock(tagged);
    EXPECT_EQ(shownLines(*taggedBlock), QStringList());
    EXPECT_TRUE(inksTheRightEnd(*taggedBlock));
    const std::unique_ptr<ExportBlock> labelledBlock = typesetBlock(labelled);
    EXPECT_EQ(shownLines(*labelledBlock), QStringList());
    EXPECT_FALSE(inksTheRightEnd(*labelledBlock)) << "no tag, so nothing at the line's end";

    // A formula that cannot be typeset shows its whole TeX, on as many
    // lines as it needs, as the printed page shows its source.
    EXPECT_TRUE(printed.contains(u"After."_s)) << printed.toStdString();
    const std::unique_ptr<ExportBlock> brokenBlock = typesetBlock(broken);
    const QStringList lines = shownLines(*brokenBlock);
    EXPECT_GT(lines.size(), 1);
    // The wrapped lines are joined and compared without whitespace, so where the block breaks the
    // TeX does not matter, only that nothing is lost.
    EXPECT_EQ(withoutSpaces(lines.join(QString())), withoutSpaces(broken));
}

TEST_F(ExportThroughHostTest, TheHostsErrorsReadInTheInterfaceLanguage)
{
    // The Chinese failure text includes the load bound, which is set to 0 below, hence the 0
    // seconds; the English text is a general one without a number.
    struct Case {
        bool english;
        QString busy;
        QString failed;
    } cases[] = {
        {false, u"导出失败：上一次导出还没结束"_s, u"导出失败：页面在 0 秒内没有加载完成"_s},
        {true, u"Export failed: The previous export has not finished yet"_s,
         u"Export failed: The page could not be loaded or printed"_s},
    };
    for (const Case &c : cases) {
        setEnglishShown(c.english);
        // A second export while the first is printed is refused.
        ExportDialog first(u"First"_s, u"First"_s, {});
        ExportDialog second(u"Second"_s, u"Second"_s, {});
        first.show();
        second.show();
        // A QCoro task starts running when it is called, so the first export is already under way
        // when the second asks for the host. The task is kept and awaited below, while its dialog
        // is still alive.
        QCoro::Task<> firstRun = first.run();
        TestCoro::wait(second.run());
        ASSERT_TRUE(second.error());
        EXPECT_EQ(*second.error(), c.busy);
        EXPECT_EQ(second.errorLabel()->text(), c.busy);
        TestCoro::wait(std::move(firstRun));
        EXPECT_FALSE(first.error());

        // A page that cannot load within the host's bound.
        HtmlPdfBridge::shared().setLoadBoundForTesting(0);
        ExportDialog third(u"Third"_s, u"Third"_s, {});
        third.show();
        TestCoro::wait(third.run());
        ASSERT_TRUE(third.error());
        EXPECT_EQ(*third.error(), c.failed);
        // Restored within the loop, because the next language begins with an export that has to
        // succeed.
        HtmlPdfBridge::shared().setLoadBoundForTesting(HtmlPdfBridge::kLoadBoundMs);
    }
}

} // namespace
