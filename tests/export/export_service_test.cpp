/*
 * Checks the parts of export that need no host: file names made from titles, the order and labels
 * of the formats, the Markdown bytes and the wording of host errors. Inputs are paired with exact
 * results. Tests that switch the interface language set it back to Chinese, because the setting
 * outlasts a test.
 */
#include "app/common/tr.h"
#include "app/export/export_format.h"
#include "app/export/export_service.h"
#include "app/export/host_export_error.h"
#include "tests/support/coro_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SafeName, CleansTrimsAndShortensTitles)
{
    // Longer than the limit of 60, so the expected stem is the first 60 characters.
    const QString seventyHan = QString(70, QChar(0x4E2D));
    const QString emoji = u"😀"_s;
    // 59 letters then an emoji as the 60th code point, then more.
    const QString emojiAt60 = QString(59, u'a') + emoji + u"tail"_s;
    // Blank titles become "untitled". Outer whitespace is trimmed, not replaced: the final
    // carriage return leaves no underscore, while the inner line break and tab each leave one.
    // Length counts code points, so 59 letters and an emoji make 60 although they take 61 UTF-16
    // units, and the surrogate pair is not split.
    struct Case {
        QString title;
        QString stem;
    } cases[] = {
        {u"   "_s, u"untitled"_s},
        {u""_s, u"untitled"_s},
        {u"a/b:c"_s, u"a_b_c"_s},
        {u" \\*?\"<>|x "_s, u"_______x"_s},
        {u"line\nbreak\ttab\r"_s, u"line_break_tab"_s},
        {seventyHan, QString(60, QChar(0x4E2D))},
        {emojiAt60, QString(59, u'a') + emoji},
        {u"Plain title"_s, u"Plain title"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportService::safeName(c.title), c.stem) << c.title.toStdString();
}

TEST(ExportFormats, OfferPdfWordAndMarkdownInThatOrder)
{
    ASSERT_EQ(allExportFormats().size(), 3);
    EXPECT_EQ(allExportFormats().first(), ExportFormat::pdf);
    EXPECT_EQ(ExportFormatLabel::extension(ExportFormat::docx), u"docx"_s);
    EXPECT_EQ(ExportFormatLabel::typeLabel(ExportFormat::markdown), u"MD"_s);
    setEnglishShown(true);
    EXPECT_EQ(ExportFormatLabel::hint(ExportFormat::pdf), u"A4 page layout with selectable, searchable text"_s);
    setEnglishShown(false);
    EXPECT_EQ(ExportFormatLabel::hint(ExportFormat::markdown), u"原始源码，给别的编辑器或 Git"_s);
}

TEST(MarkdownExport, WritesTheTextByteForByte)
{
    // The carriage return and the trailing blank lines are there to show that line endings and the
    // end of the text are not normalised.
    const QString markdown = u"# 标题\r\n\nText with \u00e9 and 😀\n\n\n"_s;
    const QByteArray bytes =
        TestCoro::wait(ExportService::buildExportBytes(markdown, u"t"_s, ExportFormat::markdown));
    EXPECT_EQ(bytes, markdown.toUtf8());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

TEST(HostExportError, KnownCodesReadInTheInterfaceLanguageOthersAsTheyCame)
{
    // In Chinese a known code shows the host's own message, or a general text if that is empty; in
    // English it shows a fixed sentence. An unknown code reads as code, colon and message in both
    // languages.
    struct Case {
        ChannelError error;
        QString zh;
        QString en;
    } cases[] = {
        {{u"busy"_s, u"上一次导出还没结束"_s}, u"上一次导出还没结束"_s, u"The previous export has not finished yet"_s},
        {{u"bad-args"_s, u"缺少 html"_s}, u"缺少 html"_s, u"The page to print was missing"_s},
        {{u"pdf-failed"_s, u"页面加载失败"_s}, u"页面加载失败"_s, u"The page could not be loaded or printed"_s},
        {{u"pdf-failed"_s, u""_s}, u"PDF 生成失败"_s, u"The page could not be loaded or printed"_s},
        {{u"error"_s, u"boom"_s}, u"error: boom"_s, u"error: boom"_s},
    };
    // Switching the language between the two checks shows that the text is chosen at the time of
    // the call.
    for (const Case &c : cases) {
        setEnglishShown(false);
        EXPECT_EQ(hostExportErrorText(c.error), c.zh);
        setEnglishShown(true);
        EXPECT_EQ(hostExportErrorText(c.error), c.en);
    }
    setEnglishShown(false);
}

} // namespace
