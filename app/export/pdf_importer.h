#pragma once

#include "app/export/pdf_import.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A PDF paper made into Markdown by the outside converter "pellucor" (the
// MinerU engine, which the user installs; it is not shipped). Everything is
// static: each conversion owns its work folder and its process.
class PdfImporter {
public:
    // Preferences key of the converter the user chose.
    static const QString savedPathKey;
    // The converter's command name.
    static const QString commandName;
    // Name prefix of each conversion's temporary work folder.
    static const QString workFolderPrefix;

    using Progress = std::function<void(const QString &text)>;

    // Where the converter is looked for, in order: the saved path, the
    // "mineru/bin" folder of appSupport, home's ".local/bin", "miniconda3/bin"
    // and "anaconda3/bin" (without home, none of these), then systemFolders.
    // Empty appSupport or saved paths are left out.
    static QStringList candidatePaths(const std::optional<QString> &saved, const QString &appSupport,
                                      const QString &home, const QStringList &systemFolders);
    // The first candidate that exists as a file (it need not be executable),
    // else the executable found on PATH; none when there is neither.
    static QCoro::Task<std::optional<QString>> findExecutable();
    // The converter the user chose, trimmed; none when absent or blank.
    static std::optional<QString> savedExecutable();
    // Stores path, trimmed; a blank path removes the choice.
    static void saveExecutable(const QString &path);

    // Runs executable on the PDF at pdfPath; pageRange, trimmed, is passed
    // on unchecked as "--pages" when not blank. Progress texts reach progress
    // as the converter reports its stages. Throws PdfImportCancelled once
    // token is cancelled, PdfImportException when the converter fails or
    // leaves no Markdown (or a picture cannot be stored) and AppError when it
    // cannot be started. The work folder is removed in every case.
    static QCoro::Task<PdfImportResult> convert(QString pdfPath, QString executable, QString pageRange,
                                                Progress progress, std::shared_ptr<PdfImportCancelToken> token);

    // The converter's arguments.
    static QStringList arguments(const QString &pdfPath, const QString &workFolder, const QString &pageRange);
    // base with MINERU_MODEL_SOURCE defaulted to "modelscope" (a value that
    // is set, even empty, stays) and executable's folder put first on PATH.
    static QProcessEnvironment environment(QProcessEnvironment base, const QString &executable);
    // The progress text one output line announces; none for other lines.
    static std::optional<QString> progressText(const QString &line);
    // The message for a failed run: the last four lines of standard error,
    // or the exit code when it said nothing.
    static QString failureMessage(int exitCode, const QString &errorOutput);
};
