#include "app/export/document_html.h"
#include "runner/html_pdf_bridge.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The page's address space is registered before the test's application
// object exists, as the program's main does.
static const bool kSchemeRegistered = (HtmlPdfBridge::registerPageScheme(), true);

namespace {

// A loopback web server that records every request path, answers "/hang…"
// never and every other path with a small PNG.
class PictureServer : public QObject {
public:
    PictureServer()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _answer(socket); });
        });
    }
    QString url(const QString &path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path);
    }
    QStringList paths;
    // Called with each request's path as it arrives.
    std::function<void(const QString &)> onRequest;

private:
    void _answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> line = request.left(request.indexOf('\r')).split(' ');
        if (line.size() < 2)
            return;
        const QString path = QString::fromUtf8(line[1]);
        paths.append(path);
        if (onRequest)
            onRequest(path);
        if (path.startsWith(u"/hang"_s))
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_png;
};

struct Reply {
    bool answered = false;
    MethodReply value;
};

// Sends one call to the bridge; the reply lands in the returned record.
std::shared_ptr<Reply> send(const QString &method, const QVariantMap &arguments, QObject *context)
{
    auto reply = std::make_shared<Reply>();
    HtmlPdfBridge::shared().handle(MethodCall{method, arguments},
                                   MethodResult(context, [reply](const MethodReply &value) {
                                       reply->answered = true;
                                       reply->value = value;
                                   }));
    return reply;
}

// Runs the event loop until the reply arrives (or a generous limit passes,
// which only keeps a broken bridge from hanging the suite).
void waitFor(const Reply &reply)
{
    QEventLoop loop;
    QTimer poll;
    poll.start(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (reply.answered)
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!reply.answered)
        loop.exec();
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class HtmlPdfBridgeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kSchemeRegistered);
        HtmlPdfBridge::shared().setLoadBoundForTesting(HtmlPdfBridge::kLoadBoundMs);
    }

    // Prints html and returns pdftotext's reading of the PDF.
    QString printedText(const QVariantMap &arguments)
    {
        const auto reply = send(u"htmlToPdf"_s, arguments, &m_context);
        waitFor(*reply);
        EXPECT_TRUE(reply->value.isSuccess()) << reply->value.error().message.toStdString();
        const QByteArray pdf = reply->value.value().toByteArray();
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        m_pdfPath = m_dir.filePath(u"out.pdf"_s);
        QFile file(m_pdfPath);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        file.close();
        return run(u"pdftotext"_s, {u"-layout"_s, m_pdfPath, u"-"_s});
    }

    // Where the first word of the printed PDF's first page starts, in
    // millimetres from the paper's left and top edges (poppler's word box).
    QPointF firstWordAt()
    {
        const QString boxes = run(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, m_pdfPath, u"-"_s});
        const QRegularExpressionMatch word =
            QRegularExpression(u"<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\""_s).match(boxes);
        EXPECT_TRUE(word.hasMatch()) << boxes.toStdString();
        const double mmPerPoint = 25.4 / 72;
        return {word.captured(1).toDouble() * mmPerPoint, word.captured(2).toDouble() * mmPerPoint};
    }

    QObject m_context;
    QTemporaryDir m_dir;
    QString m_pdfPath;
};

TEST_F(HtmlPdfBridgeTest, PrintsTheDocumentOnA4Pages)
{
    QString html = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>@page { size: A4; margin: 20mm 18mm; }"
                   "</style></head><body><h1>Quarterly notes</h1><p>第一段文字 and English words.</p>"_s;
    for (int i = 0; i < 80; ++i)
        html += u"<p>Line number %1 of a long document.</p>"_s.arg(i);
    html += u"</body></html>"_s;
    const QString text = printedText({{u"html"_s, html}});
    EXPECT_TRUE(text.contains(u"Quarterly notes"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"第一段文字 and English words."_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Line number 79 of a long document."_s));

    const QString info = run(u"pdfinfo"_s, {m_pdfPath});
    // The engine rounds A4 to its own device units: within half a point.
    const QRegularExpressionMatch size =
        QRegularExpression(u"Page size:\\s+([0-9.]+) x ([0-9.]+) pts \\(A4\\)"_s).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 595.28, 0.5);
    EXPECT_NEAR(size.captured(2).toDouble(), 841.89, 0.5);
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+[2-9]"_s))) << info.toStdString();
}

TEST_F(HtmlPdfBridgeTest, PrintsWithinTheMarginsOfThePagesOwnPageRule)
{
    // A line as tall as its type, so the word's box starts where its line does.
    const QString tight = u"<style>html, body { margin: 0 } p { margin: 0; line-height: 1; font-size: 20px }</style>"_s;
    struct Case {
        QString html;
        double left;
        double top;
    } cases[] = {
        {buildDocumentHtml(u"Opening words of the note.\n\nA second paragraph."_s, u"Margins"_s), 18, 20},
        {u"<style>@page { margin: 1in 0.5in }</style>"_s + tight + u"<p>Opening words</p>"_s, 12.7, 25.4},
        {u"<style>@page { margin-left: 30mm }</style>"_s + tight + u"<p>Opening words</p>"_s, 30, 0},
        {tight + u"<p>Opening words</p>"_s, 0, 0},
    };
    for (const Case &c : cases) {
        printedText({{u"html"_s, c.html}});
        const QPointF at = firstWordAt();
        EXPECT_NEAR(at.x(), c.left, 0.3) << c.html.toStdString();
        // The print page's line is taller than its type: half the extra
        // height lies above the word.
        EXPECT_NEAR(at.y(), c.top, 1.5) << c.html.toStdString();
        EXPECT_TRUE(run(u"pdfinfo"_s, {m_pdfPath}).contains(u"(A4)"_s));
    }
}

TEST_F(HtmlPdfBridgeTest, WaitsForTheFormulasToBeTypeset)
{
    const QString html = buildDocumentHtml(u"# Math page\n\nInline $\\alpha^2 + \\beta$ here.\n\n$$\n\\frac{a}{b} = "
                                           "\\sqrt{c}\n$$\n\nClosing words."_s,
                                           u"Math"_s);
    ASSERT_TRUE(html.contains(u"window.__mathDone = false"_s));
    const QString text = printedText({{u"html"_s, html}});
    EXPECT_TRUE(text.contains(u"Closing words."_s)) << text.toStdString();
    // Typeset formulas are drawn glyphs: no TeX source is left in the text.
    EXPECT_FALSE(text.contains(u"\\frac"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"\\alpha"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"\\("_s)) << text.toStdString();
}

TEST_F(HtmlPdfBridgeTest, RefusesBadArgumentsAndASecondExportWhileOneRuns)
{
    const auto first = send(u"htmlToPdf"_s, {{u"html"_s, u"<p>first</p>"_s}}, &m_context);
    EXPECT_FALSE(first->answered);
    const auto busy = send(u"htmlToPdf"_s, {{u"html"_s, u"<p>second</p>"_s}}, &m_context);
    const auto missing = send(u"htmlToPdf"_s, {{u"baseDir"_s, u"/tmp"_s}}, &m_context);
    const auto notText = send(u"htmlToPdf"_s, {{u"html"_s, 42}}, &m_context);
    const auto otherCase = send(u"HtmlToPdf"_s, {{u"html"_s, u"<p>x</p>"_s}}, &m_context);
    QCoreApplication::processEvents();
    ASSERT_TRUE(busy->answered && missing->answered && notText->answered && otherCase->answered);
    EXPECT_EQ(busy->value.error().code, u"busy"_s);
    EXPECT_EQ(busy->value.error().message, u"上一次导出还没结束"_s);
    EXPECT_EQ(missing->value.error().code, u"bad-args"_s);
    EXPECT_EQ(missing->value.error().message, u"缺少 html"_s);
    EXPECT_EQ(notText->value.error().code, u"bad-args"_s);
    EXPECT_TRUE(otherCase->value.isNotImplemented());

    waitFor(*first);
    EXPECT_TRUE(first->value.isSuccess());
    // Once the first is answered, the next (even empty) page is accepted.
    EXPECT_TRUE(printedText({{u"html"_s, u""_s}}).trimmed().isEmpty());
}

TEST_F(HtmlPdfBridgeTest, ALoadThatNeverEndsFailsAfterTheBoundAndFreesThePage)
{
    PictureServer server;
    // The short bound starts once the page has asked for its picture: on a
    // loaded machine the page can take longer than the bound to get there.
    server.onRequest = [](const QString &) { HtmlPdfBridge::shared().setLoadBoundForTesting(1500); };
    const auto reply = send(
        u"htmlToPdf"_s, {{u"html"_s, u"<p>waiting</p><img src=\"%1\">"_s.arg(server.url(u"/hang.png"_s))}},
        &m_context);
    waitFor(*reply);
    ASSERT_TRUE(reply->value.isError());
    EXPECT_EQ(reply->value.error().code, u"pdf-failed"_s);
    EXPECT_FALSE(HtmlPdfBridge::shared().isBusy());
    EXPECT_EQ(server.paths, QStringList{u"/hang.png"_s});
}

TEST_F(HtmlPdfBridgeTest, APageReadsOnlyItsBaseFolderAndWebPictures)
{
    PictureServer server;
    QDir(m_dir.path()).mkpath(u"images"_s);
    const QString images = m_dir.filePath(u"images"_s);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QDir(images).filePath(u"in.png"_s)));
    ASSERT_TRUE(picture.save(m_dir.filePath(u"outside.png"_s)));

    const QString html =
        u"<p id=\"out\">not run</p>"
        "<img id=\"a\" src=\"in.png\"><img id=\"b\" src=\"../outside.png\"><img id=\"c\" src=\"file://%1\">"
        "<img id=\"d\" src=\"%2\">"
        "<script>window.addEventListener('load', function () {"
        "  var seen = [];"
        "  ['a', 'b', 'c', 'd'].forEach(function (id) {"
        "    seen.push(id + '=' + (document.getElementById(id).naturalWidth > 0 ? 'yes' : 'no')); });"
        "  document.getElementById('out').textContent = 'seen ' + seen.join(' ');"
        "  var script = document.createElement('script');"
        "  script.src = '%3';"
        "  document.body.appendChild(script);"
        "  fetch('%4').catch(function () {});"
        "  location.href = '%5';"
        "});</script>"_s.arg(m_dir.filePath(u"outside.png"_s), server.url(u"/web.png"_s),
                             server.url(u"/script.js"_s), server.url(u"/fetch"_s), server.url(u"/navigate"_s));

    struct Case {
        QVariant baseDir;
        QString seen;
    } cases[] = {
        {images, u"seen a=yes b=no c=no d=yes"_s},
        {QVariant(), u"seen a=no b=no c=no d=yes"_s},
        {QVariant(7), u"seen a=no b=no c=no d=yes"_s},
    };
    for (const Case &c : cases) {
        QVariantMap arguments{{u"html"_s, html}};
        if (c.baseDir.isValid())
            arguments.insert(u"baseDir"_s, c.baseDir);
        const QString text = printedText(arguments);
        EXPECT_TRUE(text.contains(c.seen)) << text.toStdString();
    }
    // Only the document's pictures left the page; no script, fetch or
    // navigation reached the server.
    EXPECT_EQ(server.paths.count(u"/web.png"_s), server.paths.size()) << server.paths.join(u' ').toStdString();
}

} // namespace
