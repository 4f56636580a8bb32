/*
 * Maps each export format to its extension, file-type label and hint, with Markdown as the result
 * after each switch.
 */
#include "app/export/export_format.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

namespace ExportFormatLabel {

QString extension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::pdf:
        return u"pdf"_s;
    case ExportFormat::docx:
        return u"docx"_s;
    // No default label here, so a compiler that checks enum switches can point out a format added
    // without a case.
    case ExportFormat::markdown:
        break;
    }
    return u"md"_s;
}

QString typeLabel(ExportFormat format)
{
    // Markdown therefore reads "MD".
    return extension(format).toUpper();
}

QString hint(ExportFormat format)
{
    switch (format) {
    case ExportFormat::pdf:
        return trPair(u"A4 纸面，文字可选中、可搜索"_s, u"A4 page layout with selectable, searchable text"_s);
    case ExportFormat::docx:
        return trPair(u"Word / WPS 能直接打开继续改"_s, u"Editable directly in Microsoft Word or WPS"_s);
    case ExportFormat::markdown:
        break;
    }
    return trPair(u"原始源码，给别的编辑器或 Git"_s, u"Plain source for other editors or Git"_s);
}

} // namespace ExportFormatLabel
