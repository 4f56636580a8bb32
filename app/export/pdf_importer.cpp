/*
 * Finds a local command-line converter, runs it on a PDF and turns its output into note Markdown.
 * convert starts the program with a temporary work folder, passes both output streams through
 * LineSplitter to progressText and waits for the end. It then checks for a cancel, a failure and
 * absent output, in that order, and hands one Markdown file to processMineruMarkdown in the
 * background. The work folder must outlive that step, because the pictures are copied out of it.
 */
#include "app/export/pdf_importer.h"

#include "app/common/background_task.h"
#include "app/common/log_categories.h"
#include "app/common/preferences.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/notes/image_store.h"
#include "app/data/store/notes_db.h"
#include "app/export/mineru_markdown.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <qcoro/qcorosignal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

const QString PdfImporter::savedPathKey = u"pdf_pellucor_path"_s;
const QString PdfImporter::commandName = u"pellucor"_s;
const QString PdfImporter::workFolderPrefix = u"tessaline_pdf_"_s;

namespace {

// The fixed folders searched after the user's own ones.
const QStringList systemFolders{u"/usr/local/bin"_s, u"/usr/bin"_s};

// Whole lines out of a stream that arrives in pieces; a line is decoded
// only once complete, so a character split between two reads stays whole.
class LineSplitter {
public:
    QStringList feed(const QByteArray &bytes)
    {
        m_pending += bytes;
        QStringList lines;
        qsizetype end;
        // In UTF-8 the byte 0x0A occurs only as a line feed, so the cut never falls inside a
        // character. Pieces "ab", line feed, "cd" and then "e", line feed yield "ab" first and
        // "cde" on the second call.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            lines.append(QString::fromUtf8(m_pending.left(end)));
            m_pending.remove(0, end + 1);
        }
        return lines;
    }
    // The last line when the stream did not end with a line feed.
    QStringList finish()
    {
        QStringList lines;
        if (!m_pending.isEmpty())
            lines.append(QString::fromUtf8(m_pending));
        m_pending.clear();
        return lines;
    }

private:
    QByteArray m_pending;
};

// The Markdown files the converter wrote, in a stable order.
QStringList _markdownFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.toLower().endsWith(u".md"))
            files.append(path);
    }
    // QDirIterator promises no order and convert takes the first entry, so sorting makes that
    // choice repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

QString _readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(trPair(u"无法读取解析结果："_s, u"Cannot read the parsed result: "_s) + file.errorString());
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The order is the priority, since findExecutable takes the first path that is a file. With every
// input given and two system folders the list has seven entries: saved, application folder, three
// under home, two system. Empty inputs are skipped because QDir reads an empty path as the current
// folder.
QStringList PdfImporter::candidatePaths(const std::optional<QString> &saved, const QString &appSupport,
                                        const QString &home, const QStringList &systemFolders)
{
    QStringList paths;
    if (saved && !saved->isEmpty())
        paths.append(*saved);
    if (!appSupport.isEmpty())
        paths.append(QDir(appSupport).filePath(u"mineru/bin/"_s + commandName));
    if (!home.isEmpty()) {
        for (const QString &folder : {u".local/bin"_s, u"miniconda3/bin"_s, u"anaconda3/bin"_s})
            paths.append(QDir(home).filePath(folder + u'/' + commandName));
    }
    for (const QString &folder : systemFolders)
        paths.append(QDir(folder).filePath(commandName));
    return paths;
}

QCoro::Task<std::optional<QString>> PdfImporter::findExecutable()
{
    // Preferences and the notes folder are read here, before the switch to the background; the
    // search works on its own copy of the list.
    const QStringList candidates = candidatePaths(savedExecutable(), NotesDb::instance().root(),
                                                  qEnvironmentVariable("HOME"), systemFolders);
    // File checks may wait on a slow disk: they run beside the interface.
    auto search = [candidates]() -> std::optional<QString> {
        for (const QString &path : candidates) {
            if (QFileInfo(path).isFile())
                return path;
        }
        const QString onPath = QStandardPaths::findExecutable(commandName);
        if (!onPath.isEmpty())
            return onPath;
        return std::nullopt;
    };
    co_return co_await runInBackground(std::move(search));
}

std::optional<QString> PdfImporter::savedExecutable()
{
    const QString path = trimText(Preferences::getString(savedPathKey).value_or(QString()));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void PdfImporter::saveExecutable(const QString &path)
{
    // Saving a blank path removes the key, after which savedExecutable returns nothing.
    const QString trimmed = trimText(path);
    if (trimmed.isEmpty())
        Preferences::remove(savedPathKey);
    else if (!Preferences::setString(savedPathKey, trimmed))
        qCWarning(lcExport) << "could not store the converter path" << trimmed;
}

QStringList PdfImporter::arguments(const QString &pdfPath, const QString &workFolder, const QString &pageRange)
{
    // QProcess passes this list without a shell, so paths with spaces need no quoting. A blank
    // pageRange leaves out --pages; " 2-4 " adds "--pages" and "2-4".
    QStringList arguments{u"parse"_s, pdfPath, u"-o"_s, workFolder, u"--tier"_s, u"standard"_s, u"-v"_s};
    const QString pages = trimText(pageRange);
    if (!pages.isEmpty())
        arguments << u"--pages"_s << pages;
    return arguments;
}

QProcessEnvironment PdfImporter::environment(QProcessEnvironment base, const QString &executable)
{
    // A value already set wins, even an empty one, because contains tests for presence.
    if (!base.contains(u"MINERU_MODEL_SOURCE"_s))
        base.insert(u"MINERU_MODEL_SOURCE"_s, u"modelscope"_s);
    QString inherited = base.value(u"PATH"_s);
    // Without this an empty PATH would leave a trailing colon below, which a POSIX search path
    // reads as the current folder.
    if (inherited.isEmpty())
        inherited = u"/usr/bin:/bin"_s;
    // The program's own folder is searched first: "/opt/m/bin/pellucor" with PATH "/usr/bin" gives
    // "/opt/m/bin:/usr/bin".
    base.insert(u"PATH"_s, QFileInfo(executable).absolutePath() + u':' + inherited);
    return base;
}

std::optional<QString> PdfImporter::progressText(const QString &line)
{
    const QString text = trimText(line);
    if (text.isEmpty())
        return std::nullopt;
    // The first matching case wins: a line with both "modelscope" and "Layout Predict" counts as a
    // download.
    if (text.contains(u"Downloading") || text.contains(u"modelscope"))
        return trPair(u"首次下载本地模型中…"_s, u"Downloading local models (first run)…"_s);
    if (text.contains(u"Layout Predict"))
        return trPair(u"版面结构分析中…"_s, u"Analyzing page layout…"_s);
    if (text.contains(u"VLM Predict") || text.contains(u"Inline recognition"))
        return trPair(u"公式与图表识别中…"_s, u"Recognizing formulas and figures…"_s);
    if (text.contains(u"OCR-det"))
        return trPair(u"精细排版重组中…"_s, u"Reconstructing typography…"_s);
    return std::nullopt;
}

QString PdfImporter::failureMessage(int exitCode, const QString &errorOutput)
{
    // Trimmed first, so trailing blank lines do not use up the four that are kept: of ten lines, 7
    // to 10 remain. Empty output splits into one empty string, which leads to the exit code text
    // below.
    QStringList lines = trimText(errorOutput).split(u'\n');
    if (lines.size() > 4)
        lines = lines.mid(lines.size() - 4);
    const QString tail = lines.join(u'\n');
    if (!tail.isEmpty())
        return trPair(u"MinerU 解析失败："_s, u"MinerU parsing failed:"_s) + u'\n' + tail;
    return trPair(u"MinerU 解析失败（退出码 %1）"_s, u"MinerU parsing failed (exit code %1)"_s).arg(exitCode);
}

// A cancel is thrown as PdfImportCancelled, which is not an AppError, so a handler for AppError
// does not catch it. A failed conversion is a PdfImportException; trouble with the work folder,
// the result file or the images folder is a plain AppError.
QCoro::Task<PdfImportResult> PdfImporter::convert(QString pdfPath, QString executable, QString pageRange,
                                                  Progress progress, std::shared_ptr<PdfImportCancelToken> token)
{
    // Removed with everything in it however this ends; a failure to remove
    // it is ignored.
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(workFolderPrefix + u"XXXXXX"_s));
    if (!work.isValid())
        throw AppError(trPair(u"无法创建临时文件夹："_s, u"Cannot create a temporary folder: "_s) +
                       work.errorString());
    const auto report = [&progress](const QString &text) {
        if (progress)
            progress(text);
    };
    report(trPair(u"启动 MinerU 本地引擎…"_s, u"Starting local MinerU engine…"_s));

    // Declared after work and so destroyed before it: a converter still running is killed before
    // its folder is removed.
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments(pdfPath, work.path(), pageRange));
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment(), executable));
    // A group of its own, so that cancelling also ends the helpers it starts.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    LineSplitter output;
    LineSplitter errors;
    QString errorBuffer;
    const auto onOutput = [&](const QStringList &lines) {
        for (const QString &line : lines) {
            if (const std::optional<QString> text = progressText(line))
                report(*text);
        }
    };
    // Progress is looked for on both streams, but only error lines are kept, for failureMessage.
    const auto onErrors = [&](const QStringList &lines) {
        onOutput(lines);
        for (const QString &line : lines)
            errorBuffer += line + u'\n';
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { onOutput(output.feed(process.readAllStandardOutput())); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { onErrors(errors.feed(process.readAllStandardError())); });

    process.start();
    if (!process.waitForStarted(-1)) {
        throw PdfImportException(trPair(u"无法启动 MinerU 引擎："_s, u"Cannot start the MinerU engine: "_s) +
                                 process.errorString());
    }
    // Attached after the start because _stop ignores a process that is not running; a cancel made
    // earlier is carried out here.
    token->attach(&process);
    // A converter that has already ended will not send finished again, and waiting for it would
    // never return.
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    onOutput(output.feed(process.readAllStandardOutput()) + output.finish());
    onErrors(errors.feed(process.readAllStandardError()) + errors.finish());
    // The handlers use output, errors and errorBuffer, which are destroyed before process, so the
    // connections have to go first.
    process.disconnect();

    // Asked before the exit code, or a converter ended by the signal would be shown as a failure.
    if (token->isCancelled())
        throw PdfImportCancelled();
    // A converter that crashed failed, whatever its last status said.
    const int exitCode = process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    if (exitCode != 0)
        throw PdfImportException(failureMessage(exitCode, errorBuffer));

    const QStringList markdownFiles = _markdownFiles(work.path());
    if (markdownFiles.isEmpty()) {
        throw PdfImportException(trPair(u"解析完成但未找到输出的 Markdown 文件"_s,
                                        u"Parsing finished but no Markdown output file was found"_s));
    }
    report(trPair(u"提取插图并写入笔记库…"_s, u"Extracting figures and saving to library…"_s));
    // First in path order; further Markdown files are not read. Its own folder, not the work
    // folder's root, becomes the base for relative picture links.
    const QString markdownFile = markdownFiles.first();
    const QString text = _readUtf8(markdownFile);
    const Result<QString> images = ImageStore::ensure();
    if (!images)
        throw AppError(images.error().message);
    // Pictures can be many megabytes: they are decoded and copied beside the
    // interface.
    auto store = [text, folder = images.value(), base = QFileInfo(markdownFile).absolutePath()] {
        return processMineruMarkdown(text, folder, base);
    };
    // The suspended coroutine keeps work alive, so the source pictures exist until they are
    // copied.
    const MineruMarkdown processed = co_await runInBackground(std::move(store));
    co_return PdfImportResult{processed.markdown};
}
