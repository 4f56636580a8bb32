/*
 * Produces the bytes of an export and asks for a save path; neither step calls the other. Only the
 * PDF route needs the host: buildExportBytes builds the print page, then htmlToPdf sends it over a
 * method channel and waits for the reply. The messenger has to be set before that, while docx and
 * Markdown do without it.
 */
#include "app/export/export_service.h"

#include "app/common/file_dialog.h"
#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/notes/image_store.h"
#include "app/export/document_html.h"
#include "app/export/docx_writer.h"
#include "app/export/host_export_error.h"
#include "channel/method_channel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

ChannelMessenger *g_hostMessenger = nullptr;
ExportService::SavePathPicker g_picker;

const QString kExportChannel = u"tessaline/export"_s;

} // namespace

namespace ExportService {

void setHostMessenger(ChannelMessenger *messenger)
{
    g_hostMessenger = messenger;
}

QCoro::Task<QByteArray> htmlToPdf(QString html)
{
    const Result<QString> images = ImageStore::ensure();
    if (!images.ok())
        throw AppError(images.error().message);
    const MethodChannel channel(g_hostMessenger, kExportChannel, ChannelSide::App);
    QVariantMap arguments;
    arguments.insert(u"html"_s, html);
    arguments.insert(u"baseDir"_s, QDir(*images).absolutePath());
    const MethodReply reply = co_await channel.call(u"htmlToPdf"_s, arguments);
    if (reply.isNotImplemented())
        throw AppError(u"No implementation found for method htmlToPdf on channel "_s + kExportChannel);
    if (reply.isError())
        throw AppError(hostExportErrorText(reply.error()));
    const QByteArray pdf = reply.value().toByteArray();
    // toByteArray also turns a text value into bytes, so the type is tested as well: a string
    // answer is refused just like an empty one.
    if (reply.value().typeId() != QMetaType::QByteArray || pdf.isEmpty())
        throw AppError(trPair(u"PDF 生成失败"_s, u"Failed to generate PDF"_s));
    co_return pdf;
}

// The parameters are values, so they stay alive in the coroutine while the host prints.
QCoro::Task<QByteArray> buildExportBytes(QString markdown, QString title, ExportFormat format)
{
    switch (format) {
    case ExportFormat::pdf:
        co_return co_await htmlToPdf(buildDocumentHtml(markdown, title));
    case ExportFormat::docx:
        co_return buildDocx(markdown);
    case ExportFormat::markdown:
        break;
    }
    co_return markdown.toUtf8();
}

QString safeName(const QString &title)
{
    // Trimming comes first, so outer line breaks vanish instead of becoming "_": " a/b: c " gives
    // "a_b_ c".
    QString name = title.trimmed();
    for (QChar &c : name)
        if (QStringView(u"/\\:*?\"<>|\n\r\t").contains(c))
            c = u'_';
    if (name.isEmpty())
        return u"untitled"_s;
    // QString counts UTF-16 units, and many emoji take two. 70 of those are 140 units but 70 code
    // points, cut to 60 below.
    const QList<uint> codePoints = name.toUcs4();
    if (codePoints.size() <= 60)
        return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), 60);
}

std::optional<QString> pickSavePath(QWidget *parent, const QString &title, ExportFormat format)
{
    const QString suggested = safeName(title) + u'.' + ExportFormatLabel::extension(format);
    if (g_picker)
        return g_picker(suggested, format);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // For pdf this reads "PDF (*.pdf)".
    const QString filter = ExportFormatLabel::typeLabel(format) + u" (*."_s + ExportFormatLabel::extension(format)
                           + u')';
    auto *dialog = new QFileDialog(parent, QString(), QDir(folder).filePath(suggested), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    fitFileDialog(dialog);
    const QString path = execFileDialog(dialog);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void setSavePathPickerForTesting(SavePathPicker picker)
{
    g_picker = std::move(picker);
}

} // namespace ExportService
