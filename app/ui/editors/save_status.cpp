/*
 * Builds the status text of the memo, mind-map and document editors from a SaveStatus. Memo and
 * mind map share one chain of checks and differ only in their idle text; the document editor
 * repeats that order itself because most of its states also carry a character count.
 */
#include "app/ui/editors/save_status.h"

#include "app/common/code_points.h"
#include "app/common/tr.h"

using namespace Qt::StringLiterals;

namespace {

QString _failedText()
{
    return trPair(u"保存失败"_s, u"Save failed"_s);
}

QString _savingText()
{
    return trPair(u"保存中…"_s, u"Saving…"_s);
}

QString _savedText(const QString &time)
{
    return trPair(u"已保存 "_s, u"Saved "_s) + time;
}

// The failure, else saving, else the time of the last save, else idle.
QString _statusText(const SaveStatus &status, const QString &idle)
{
    // Tested before saving because both flags can be set: a retry running after a failed save
    // still reads as failed.
    if (status.failed)
        return _failedText();
    if (status.saving)
        return _savingText();
    if (!status.savedTime.isEmpty())
        return _savedText(status.savedTime);
    return idle;
}

} // namespace

QString memoStatusText(const SaveStatus &status)
{
    return _statusText(status, trPair(u"已同步"_s, u"Synced"_s));
}

QString mindMapStatusText(const SaveStatus &status)
{
    return _statusText(status, trPair(u"思维导图"_s, u"Mind Map"_s));
}

QString docStatusText(const SaveStatus &status, const QString &source)
{
    return docStatusText(status, codePointCount(source));
}

QString docStatusText(const SaveStatus &status, qsizetype codePoints)
{
    const QString count = QString::number(codePoints);
    const QString chars = trPair(count + u" 字"_s, count + u" chars"_s);
    if (status.failed)
        return _failedText() + u" · "_s + chars;
    // No count here: 12 code points give "Saving…", but "Saved 09:30:00 · 12 chars" once stored.
    if (status.saving)
        return _savingText();
    if (status.savedTime.isEmpty())
        return chars;
    return _savedText(status.savedTime) + u" · "_s + chars;
}

QString saveFailedMessage(const QString &cause)
{
    return trPair(u"保存失败："_s, u"Save failed: "_s) + cause;
}
