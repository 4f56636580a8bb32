#pragma once

#include "app/export/export_format.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ChannelMessenger;
class QWidget;

// Turns a document's Markdown into the bytes of an exported file and asks
// where to save it. Nothing is kept between exports. UI thread only.
namespace ExportService {

// The start-up code hands over the host's messenger before any export.
void setHostMessenger(ChannelMessenger *messenger);

// The file for format: the print page printed to A4 by the host (pdf), the
// Word package (docx) or the Markdown exactly as given, in UTF-8 without a
// byte-order mark. A failure is thrown as AppError with its text for the user;
// an error the host answers reads as hostExportErrorText gives it.
QCoro::Task<QByteArray> buildExportBytes(QString markdown, QString title, ExportFormat format);

// Sends the print page to the host with the images folder as its base
// folder and returns the PDF. An absent or empty answer fails with
// "PDF 生成失败"/"Failed to generate PDF".
QCoro::Task<QByteArray> htmlToPdf(QString html);

// The file-name stem for title: trimmed, the characters file systems and
// shells trip over replaced by "_", "untitled" when nothing is left, at most
// 60 code points (a surrogate pair is never split).
QString safeName(const QString &title);

// The platform's save dialog with one file type, the format's, and the
// suggested name safeName(title) + "." + extension; the chosen path as the
// user left it, or nothing when cancelled.
std::optional<QString> pickSavePath(QWidget *parent, const QString &title, ExportFormat format);

// Tests: a replacement for the save dialog (an empty function: the real one).
using SavePathPicker = std::function<std::optional<QString>(const QString &suggestedName, ExportFormat format)>;
void setSavePathPickerForTesting(SavePathPicker picker);

} // namespace ExportService
