#pragma once

#include <QList>
#include <QString>

// The file kinds a document exports to, in the order the export dialog
// offers them; the first is its default.
enum class ExportFormat { pdf, docx, markdown };

inline const QList<ExportFormat> &allExportFormats()
{
    static const QList<ExportFormat> formats{ExportFormat::pdf, ExportFormat::docx, ExportFormat::markdown};
    return formats;
}

namespace ExportFormatLabel {
// "pdf", "docx", "md".
QString extension(ExportFormat format);
// The extension in capitals: the file type the save dialog offers.
QString typeLabel(ExportFormat format);
// What the format is good for, in the interface language.
QString hint(ExportFormat format);
} // namespace ExportFormatLabel
