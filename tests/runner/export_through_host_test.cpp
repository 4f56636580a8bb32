#include "app/common/tr.h"
#include "app/data/image_store.h"
#include "app/export/export_service.h"
#include "app/ui/export_dialog.h"
#include "app/ui/export_preview.h"
#include "channel/channel_messenger.h"
#include "channel/method_channel.h"
#include "runner/html_pdf_bridge.h"
#include "tests/support/coro_wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

static const bool kPageSchemeRegistered = (HtmlPdfBridge::registerPageScheme(), true);

namespace {

// The application's export service wired to the real print host, as the
// program wires them at start.
class ExportThroughHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kPageSchemeRegistered);
        HtmlPdfBridge::registerWith(MethodChannel(&m_messenger, u"tessaline/export"_s, ChannelSide::Host));
        ExportService::setHostMessenger(&m_messenger);
        ExportService::setSavePathPickerForTesting([this](const QString &suggested, ExportFormat) {
            return std::optional<QString>(m_dir.filePath(suggested));
        });
    }
    void TearDown() override
    {
        ExportService::setSavePathPickerForTesting({});
        ExportService::setHostMessenger(nullptr);
        HtmlPdfBridge::shared().setLoadBoundForTesting(HtmlPdfBridge::kLoadBoundMs);
        setEnglishShown(false);
    }

    int printedPages(const QString &markdown)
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
        const QRegularExpressionMatch pages =
            QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(QString::fromUtf8(info.readAllStandardOutput()));
        EXPECT_TRUE(pages.hasMatch());
        return pages.captured(1).toInt();
    }

    static int previewedPages(const QString &markdown)
    {
        ExportPreview preview;
        preview.resize(700, 500);
        preview.setInputs(markdown, 300, ExportPreview::Axis::horizontal);
        preview.show();
        QApplication::processEvents();
        return int(preview.pages().size());
    }

    ChannelMessenger m_messenger;
    QTemporaryDir m_dir;
};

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
    const QString images = *ImageStore::ensure();
    picture.save(QDir(images).filePath(u"wide.png"_s));
    picture.scaled(200, 300).save(QDir(images).filePath(u"tall.png"_s));
    QString text = u"# Field report\n\n"_s;
    for (int i = 0; i < sections; ++i) {
        text += u"## Section %1\n\nSome words to open the section, long enough to wrap once on the page at "
                "its usual width.\n\n"_s.arg(i + 1);
        text += u"```\nfor (int i = 0; i < n; ++i)\n    total += values[i];\nreturn total;\n```\n\n"_s;
        text += u"### Findings\n\n- first point\n- second point, a little longer\n1. ordered\n\n"_s;
        text += i % 2 ? u"![](wide.png)\n\n"_s : u"![](tall.png){width=50%}\n\n"_s;
        text += u"> A quoted remark from the field notes.\n\n| Item | Count |\n|---|---:|\n| bolts | 12 |\n\n"_s;
    }
    return text;
}

TEST_F(ExportThroughHostTest, ThePreviewShowsAsManyPagesAsThePdfHas)
{
    const QString documents[] = {
        u"# A short note\n\nOne paragraph. 一段中文。"_s,
        prose(40),
        prose(90),
        mixed(6),
    };
    for (const QString &markdown : documents) {
        const int printed = printedPages(markdown);
        EXPECT_EQ(previewedPages(markdown), printed) << markdown.left(60).toStdString();
    }
}

TEST_F(ExportThroughHostTest, TheHostsErrorsReadInTheInterfaceLanguage)
{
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
        HtmlPdfBridge::shared().setLoadBoundForTesting(HtmlPdfBridge::kLoadBoundMs);
    }
}

} // namespace
