/*
 * Looks up the error's code in a fixed table and pairs the host's message, or the table's Chinese
 * when that is empty, with the table's English.
 */
#include "app/export/host_export_error.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

namespace {

struct KnownError {
    QString code;
    QString zh; // used when the host said nothing
    QString en;
};

const KnownError kKnown[] = {
    {u"bad-args"_s, u"缺少 html"_s, u"The page to print was missing"_s},
    {u"busy"_s, u"上一次导出还没结束"_s, u"The previous export has not finished yet"_s},
    {u"pdf-failed"_s, u"PDF 生成失败"_s, u"The page could not be loaded or printed"_s},
};

} // namespace

QString hostExportErrorText(const ChannelError &error)
{
    for (const KnownError &known : kKnown) {
        if (known.code == error.code)
            return trPair(error.message.isEmpty() ? known.zh : error.message, known.en);
    }
    // Code "x" with message "y" reads "x: y" in both languages.
    return error.code + u": "_s + error.message;
}
