// Export of a 1 MB Markdown document with 20 pictures: the Word package
// beside pandoc converting the same Markdown to docx, and the PDF printed by
// the host's export bridge beside headless Chromium printing the same HTML.
//
// The anchors are programs launched once per export, so each verdict compares
// them with ours launched the same way: this program run once per round in a
// child mode that does one export and exits (its start, Qt's and the web
// engine's included). Ours warm, in this process, is printed beside without a
// verdict. Rounds interleave the runs; each figure is min / median / max and
// the verdicts are taken on the medians.
//
// Child modes (used by the bench itself):
//   bench_export --docx-once MARKDOWN OUT
//   bench_export --pdf-once HTML BASEDIR OUT

#include "app/data/notes/image_store.h"
#include "app/export/document_html.h"
#include "app/export/docx_writer.h"
#include "bench/bench_summary.h"
#include "runner/html_pdf_bridge.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 5;
constexpr int kPictures = 20;
constexpr qsizetype kTargetBytes = 1024 * 1024;

// Widths run from 810 to 1000 pixels and hues from 17 to 340, so no two pictures are the same. The
// names figure1.png to figure20.png must match the links that document() writes. Drawing text
// needs fonts, so this runs after the QApplication exists.
void writePictures(const QString &folder)
{
    for (int i = 1; i <= kPictures; ++i) {
        QImage image(800 + i * 10, 600, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 17 % 360, 120, 230));
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, u"Figure %1"_s.arg(i));
        // Painting has to be finished before the image is saved.
        painter.end();
        image.save(QDir(folder).filePath(u"figure%1.png"_s.arg(i)));
    }
}

// About 1 MB of the dialect: sections of headings, paragraphs with inline
// markup, lists, a table, a code block and, spread over it, 20 pictures.
QString document()
{
    QString text;
    int section = 0;
    // Size is measured in UTF-8 bytes, not QString length, because each Chinese character is one
    // unit in the string but three bytes in the file. The loop adds whole sections, so the text
    // ends slightly over the target, and the picture links come on top of that.
    while (text.toUtf8().size() < kTargetBytes) {
        ++section;
        text += u"## Section %1\n\n"_s.arg(section);
        for (int p = 0; p < 6; ++p)
            text += u"Paragraph %1 of section %2 has **bold words**, *an italic phrase*, `inline code` and a "
                    "[link](https://example.org/%2) among plain sentences that fill the line, as notes do. 中文句子"
                    "也在这里，和英文混在一起。\n\n"_s.arg(p).arg(section);
        text += u"- first point of %1\n- second point\n1. ordered one\n2. ordered two\n- [x] done item\n\n"_s.arg(section);
        text += u"| Name | Value | Note |\n|:--|:-:|--:|\n| alpha | 1 | left |\n| beta | 2 | right |\n\n"_s;
        text += u"```\nlet value = compute(%1);\nprint(value);\n```\n\n"_s.arg(section);
        text += u"> A quoted remark in section %1.\n\n"_s.arg(section);
    }
    // The pictures go in at even intervals between sections.
    const QStringList sections = text.split(u"## "_s);
    // The text starts with the separator, so the first piece is empty and piece i is section i.
    // Splitting also removes the heading marks, which is why the loop below puts them back.
    QString out = sections.first();
    // With 601 pieces the step is 30, and pictures land before sections 1, 31, 61 and so on to
    // 571, which makes 20. The division rounds down, so 619 pieces would also offer section 601;
    // the picture < kPictures test stops that one. The lower bound of 1 keeps the modulo below
    // from dividing by zero.
    const qsizetype step = std::max<qsizetype>(1, sections.size() / kPictures);
    int picture = 0;
    for (qsizetype i = 1; i < sections.size(); ++i) {
        if ((i - 1) % step == 0 && picture < kPictures)
            out += u"![](figure%1.png)\n\n"_s.arg(++picture);
        out += u"## "_s + sections[i];
    }
    return out;
}

// Returns the wall time from launch to exit in milliseconds, or -1 for a failed run, which add()
// then drops.
double timeProcess(const QString &program, const QStringList &arguments, const QString &output)
{
    // A file left by an earlier round would make a failed run look successful, since the check
    // below relies on the output existing. That check also catches a program that could not start,
    // whose exit code stays 0.
    QFile::remove(output);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    process.waitForFinished(600000);
    const double ms = elapsedMs(timer);
    if (process.exitCode() != 0 || !QFile::exists(output)) {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(program), process.exitCode());
        return -1;
    }
    return ms;
}

// Turns the bridge's asynchronous reply into a blocking call by running a local event loop until
// it arrives. The callback writes to locals through references, so the function must not return
// before the reply. Returns -1 unless the reply carries bytes that begin with the PDF signature.
double timeBridge(const QString &html, const QString &baseDir, QByteArray *pdf)
{
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    QEventLoop loop;
    HtmlPdfBridge::shared().handle(MethodCall{u"htmlToPdf"_s, QVariantMap{{u"html"_s, html}, {u"baseDir"_s, baseDir}}},
                                   MethodResult(&loop, [&](const MethodReply &reply) {
                                       done = true;
                                       *pdf = reply.isSuccess() ? reply.value().toByteArray() : QByteArray();
                                       loop.quit();
                                   }));
    // The reply may come while handle() is still running. Calling quit() on a loop that has not
    // started does nothing, so entering exec() then would wait for a reply already delivered.
    if (!done)
        loop.exec();
    const double ms = elapsedMs(timer);
    return pdf->startsWith("%PDF-") ? ms : -1;
}

// Failed runs are left out rather than counted as a time, so a list can hold fewer than kRounds
// values, or none.
void add(std::vector<double> &values, double ms)
{
    if (ms >= 0)
        values.push_back(ms);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One export in this process, as a child launched per round: 0 when the
// output was written.
int exportOnce(const QStringList &arguments)
{
    // value(1) gives an empty string when there is no such argument, so a bare call falls through
    // to the usage text. The sizes include the program name: 4 is program, mode, input and output.
    if (arguments.value(1) == u"--docx-once"_s && arguments.size() == 4)
        return writeAll(arguments[3], buildDocx(QString::fromUtf8(readAll(arguments[2])))) ? 0 : 1;
    if (arguments.value(1) == u"--pdf-once"_s && arguments.size() == 5) {
        QByteArray pdf;
        // The left side fills pdf before the right side writes it, and a failed export writes no
        // file, so the parent sees both a non-zero exit and a missing output.
        return timeBridge(QString::fromUtf8(readAll(arguments[2])), arguments[3], &pdf) >= 0 &&
                       writeAll(arguments[4], pdf)
                   ? 0
                   : 1;
    }
    std::fprintf(stderr, "usage: bench_export [--docx-once MARKDOWN OUT | --pdf-once HTML BASEDIR OUT]\n");
    return 2;
}

// The verdict needs a summary for both launched sides, so an anchor that never ran gets none. The
// ratio is ours over the anchor: a warm median of 50 ms against 200 ms prints 0.25x, and below 1
// means ours is faster.
void printComparison(const char *what, const char *ours, const char *anchorLabel, const std::vector<double> &cold,
                     const std::vector<double> &anchor, const std::vector<double> &warm, double goal)
{
    const auto oursCold = summarise(cold);
    const auto anchorSummary = summarise(anchor);
    const auto oursWarm = summarise(warm);
    const std::string coldLabel = std::string(ours) + ", launched per export";
    const std::string warmLabel = std::string(ours) + ", warm in this process";
    printRow(coldLabel.c_str(), oursCold, 50);
    printRow(anchorLabel, anchorSummary, 50);
    printRow(warmLabel.c_str(), oursWarm, 50);
    if (oursCold && anchorSummary)
        printVerdict(what, *oursCold, *anchorSummary, goal);
    if (oursWarm && anchorSummary)
        std::printf("  warm, against the same launched anchor (not like with like; no verdict): %.2fx\n",
                    oursWarm->median / anchorSummary->median);
}

} // namespace

int main(int argc, char **argv)
{
    // The web engine may end the process without flushing a buffered stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Decided from argv because the environment below must be settled before QApplication is
    // built. Any first argument starting with two dashes counts, so an unknown mode ends in the
    // usage text instead of starting the full bench.
    const bool child = argc > 1 && std::strncmp(argv[1], "--", 2) == 0;
    QTemporaryDir home;
    // Launched children inherit this value, so they do not set their own. The directory is removed
    // when main returns.
    if (!child)
        qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    // Chromium's engine refuses to start as root while its sandbox is on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine accepts custom URL schemes only before the application object exists.
    HtmlPdfBridge::registerPageScheme();
    QApplication app(argc, argv);
    // QStandardPaths builds the application's data paths from this name, so it is set before the
    // images folder is asked for.
    QApplication::setApplicationName(u"Tessaline"_s);
    if (child)
        return exportOnce(QCoreApplication::arguments());

    const Result<QString> images = ImageStore::ensure();
    if (!images.ok()) {
        std::fprintf(stderr, "no images folder: %s\n", qPrintable(images.error().message));
        return 1;
    }
    writePictures(*images);
    const QString markdown = document();
    const QString markdownFile = QDir(*images).filePath(u"note.md"_s);
    {
        // The block closes and flushes the file before the launched programs read it.
        QFile file(markdownFile);
        file.open(QIODevice::WriteOnly);
        file.write(markdown.toUtf8());
    }
    // Built once, outside the rounds, so the PDF times do not include turning Markdown into HTML.
    const QString html = buildDocumentHtml(markdown, u"Bench"_s);
    const QString htmlFile = QDir(*images).filePath(u"page.html"_s);
    {
        QFile file(htmlFile);
        file.open(QIODevice::WriteOnly);
        file.write(html.toUtf8());
    }
    // An empty path means the program is not installed; its runs are then skipped.
    const QString pandoc = QStandardPaths::findExecutable(u"pandoc"_s);
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    std::printf("Export of %.2f MB of Markdown with %d pictures (%lld blocks of HTML: %.2f MB)\n",
                markdown.toUtf8().size() / 1048576.0, kPictures, qlonglong(html.count(u'\n')),
                html.toUtf8().size() / 1048576.0);

    const QString self = QCoreApplication::applicationFilePath();
    const QString ourDocx = home.filePath(u"ours.docx"_s);
    const QString ourPdf = home.filePath(u"ours.pdf"_s);
    std::vector<double> docx, docxCold, pandocMs, pdf, pdfCold, chromiumMs;
    qsizetype docxBytes = 0, pdfBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Only the size is kept, for the heading printed at the end; this warm run writes no file.
        docxBytes = buildDocx(markdown).size();
        docx.push_back(elapsedMs(timer));
        add(docxCold, timeProcess(self, {u"--docx-once"_s, markdownFile, ourDocx}, ourDocx));
        add(pdfCold, timeProcess(self, {u"--pdf-once"_s, htmlFile, *images, ourPdf}, ourPdf));
        if (!pandoc.isEmpty())
            add(pandocMs, timeProcess(pandoc, {u"-f"_s, u"markdown"_s, u"-t"_s, u"docx"_s, u"--resource-path"_s,
                                               *images, u"-o"_s, home.filePath(u"pandoc.docx"_s), markdownFile},
                                      home.filePath(u"pandoc.docx"_s)));
        QByteArray bytes;
        add(pdf, timeBridge(html, *images, &bytes));
        pdfBytes = bytes.size();
        // A profile of its own, inside the temporary directory, keeps the launch from being handed
        // to a browser already running. Later rounds reuse it.
        if (!chromium.isEmpty())
            add(chromiumMs,
                timeProcess(chromium,
                            {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s,
                             u"--user-data-dir="_s + home.filePath(u"chromium"_s),
                             u"--print-to-pdf="_s + home.filePath(u"chromium.pdf"_s), u"--no-pdf-header-footer"_s,
                             QUrl::fromLocalFile(htmlFile).toString()},
                            home.filePath(u"chromium.pdf"_s)));
    }

    std::printf("\nWord document (%.2f MB package)\n", docxBytes / 1048576.0);
    // The lists go in as launched, anchor, warm. The last argument is the goal for the verdict:
    // 1.0 here, 1.5 for the PDF.
    printComparison("Word export, both launched per export", "buildDocx", "pandoc -t docx (anchor)", docxCold,
                    pandocMs, docx, 1.0);
    std::printf("\nPDF (%.2f MB)\n", pdfBytes / 1048576.0);
    printComparison("PDF export, both launched per export", "htmlToPdf (export bridge)",
                    "chromium --print-to-pdf (anchor)", pdfCold, chromiumMs, pdf, 1.5);
    return 0;
}
