/*
 * Checks the integer columns that scene and card readers depend on and reports the first bad one,
 * with id looked at before the two times.
 */
#include "app/data/memory/memory_row.h"

#include "app/common/tr.h"
#include "app/data/store/row_values.h"

using namespace Qt::StringLiterals;

namespace MemoryRow {

Result<void> checkRequired(const QVariantMap &row, const QString &recordZh, const QString &recordEn)
{
    QString bad;
    if (const QVariant id = row.value(u"id"_s); !RowValues::isAbsent(id) && !RowValues::integer(id))
        bad = u"id"_s;
    else if (!RowValues::integer(row.value(u"created_at"_s)))
        bad = u"created_at"_s;
    else if (!RowValues::integer(row.value(u"updated_at"_s)))
        bad = u"updated_at"_s;
    if (bad.isEmpty())
        return Result<void>::success();
    const QString uuid = RowValues::text(row, u"uuid"_s);
    // The three values go in through a single arg call, so a uuid that happens to contain "%3" is
    // not itself filled in.
    return Error{u"bad-row"_s,
                 trPair(u"无法读取%1 %2：%3 缺失或类型不对"_s.arg(recordZh, uuid, bad),
                        u"Cannot read %1 %2: %3 is missing or of the wrong type"_s.arg(recordEn, uuid, bad))};
}

} // namespace MemoryRow
