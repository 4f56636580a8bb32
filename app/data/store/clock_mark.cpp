#include "app/data/store/clock_mark.h"

#include "app/common/app_error.h"
#include "app/data/store/sqlite_connection.h"

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"clock_mark"_s;

} // namespace

namespace ClockMarks {

std::optional<ClockMark> take(SqliteConnection &db)
{
    const SqlRows rows = db.rawQuery(u"SELECT value FROM meta WHERE key = ?"_s, {kKey});
    if (rows.isEmpty())
        return std::nullopt;
    try {
        db.execute(u"DELETE FROM meta WHERE key = ?"_s, {kKey});
    } catch (const AppError &) {
        // A mark that stays in the file would outlive a crash of this run:
        // without taking it, it is not used.
        return std::nullopt;
    }
    // "<rescanFrom> <clock>"
    const QString text = rows.first().value(u"value"_s).toString();
    const qsizetype space = text.indexOf(u' ');
    bool isNumber = false;
    const qint64 rescanFrom = text.left(space).toLongLong(&isNumber);
    const std::optional<Hlc> clock = space > 0 ? Hlc::parse(text.mid(space + 1)) : std::nullopt;
    if (!isNumber || rescanFrom < 0 || !clock)
        return std::nullopt;
    return ClockMark{rescanFrom, *clock};
}

void store(SqliteConnection &db, const ClockMark &mark)
{
    db.execute(u"INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)"_s,
               {kKey, u"%1 %2"_s.arg(mark.rescanFrom).arg(mark.clock.encode())});
}

} // namespace ClockMarks
