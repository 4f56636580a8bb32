/*
 * Compiles one SQL text, feeds it values and turns its result rows into Qt types. Control runs
 * from the constructor to bind, then to step, and a row may be read only after step has returned
 * true. A further run needs reset before the next bind, because SQLite refuses to bind to a
 * statement that is still running. Error codes from preparing, binding and stepping all end in
 * fail, which throws, so callers have no codes to check.
 */
#include "app/data/store/sqlite_statement.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"

#include <sqlite3.h>

namespace {

// The start of a statement, enough to recognise it in an error message.
QString sqlHead(const QString &sql)
{
    // Folds line breaks and runs of spaces first, so SQL written over several lines stays on one
    // line in a message.
    const QString simplified = sql.simplified();
    return simplified.size() > 80 ? simplified.left(80) + QStringLiteral("…") : simplified;
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
    , m_sql(sql)
{
    if (!db)
        throw AppError(QStringLiteral("Database error: the database is not open (%1)").arg(sqlHead(sql)));
    const QByteArray utf8 = sql.toUtf8();
    // Will point into the buffer of utf8, so that array must live until the tail has been checked.
    const char *tail = nullptr;
    const int code = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_statement, &tail);
    if (code != SQLITE_OK)
        fail(code);
    // SQL holding only spaces or comments prepares without an error but yields no statement.
    if (!m_statement)
        throw AppError(QStringLiteral("Database error: empty statement"));
    // "SELECT 1; " passes because only a space is left over; "SELECT 1; SELECT 2" is refused, and
    // so is a comment after the semicolon.
    if (!QByteArray(tail).trimmed().isEmpty()) {
        // A constructor that throws never reaches its destructor, so the statement is released
        // here.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw AppError(QStringLiteral("Database error: more than one statement in (%1)").arg(sqlHead(sql)));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(const QVariantList &args)
{
    const int expected = sqlite3_bind_parameter_count(m_statement);
    // SQLite would run a placeholder without a value as NULL, so a wrong count is refused before
    // anything is bound.
    if (expected != args.size()) {
        throw AppError(QStringLiteral("Database error: %1 values for %2 placeholders (%3)")
                           .arg(args.size())
                           .arg(expected)
                           .arg(sqlHead(m_sql)));
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &value = args[i];
        // SQLite numbers placeholders from 1.
        const int index = i + 1;
        int code = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            code = sqlite3_bind_null(m_statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
                code = sqlite3_bind_int64(m_statement, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                code = sqlite3_bind_int64(m_statement, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                code = sqlite3_bind_double(m_statement, index, value.toDouble());
                break;
            case QMetaType::QString: {
                const QString text = value.toString();
                // The length is in bytes, not characters: "abc" gives 6. SQLITE_TRANSIENT makes
                // SQLite copy the text, which is gone before the statement runs.
                code = sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                                           SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                code = sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                throw AppError(QStringLiteral("Database error: cannot store a value of type %1 (%2)")
                                   .arg(QString::fromLatin1(value.typeName()), sqlHead(m_sql)));
            }
        }
        if (code != SQLITE_OK)
            fail(code);
    }
}

bool SqliteStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(code);
}

void SqliteStatement::reset()
{
    // The code of reset repeats the last step's failure, already thrown.
    sqlite3_reset(m_statement);
    // A reset alone keeps the bound values, and with them SQLite's copies of long texts.
    sqlite3_clear_bindings(m_statement);
}

SqlRow SqliteStatement::row() const
{
    SqlRow row;
    readRow(row);
    return row;
}

// Keys of other columns already in the map are left alone, so a map should be reused for one
// statement only.
void SqliteStatement::readRow(SqlRow &row) const
{
    const int count = sqlite3_column_count(m_statement);
    if (m_columnNames.size() != count) {
        m_columnNames.clear();
        for (int i = 0; i < count; ++i)
            m_columnNames.append(QString::fromUtf8(sqlite3_column_name(m_statement, i)));
    }
    // Columns sharing a name share one entry, and the last wins: of a.id and b.id, both named
    // "id", b's value stays.
    for (int i = 0; i < count; ++i) {
        // Assigning to a key the map already holds allocates no node.
        QVariant &value = row[m_columnNames[i]];
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            value = qint64(sqlite3_column_int64(m_statement, i));
            break;
        case SQLITE_FLOAT:
            value = sqlite3_column_double(m_statement, i);
            break;
        case SQLITE_TEXT: {
            // Read as stored (UTF-8) and converted once: asking SQLite for
            // UTF-16 converts into a buffer of its own that is then copied.
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i));
            // The byte count is asked for after the text, so that it measures the UTF-8 form.
            value = QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, i));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, i));
            value = QByteArray(data, sqlite3_column_bytes(m_statement, i));
            break;
        }
        default:
            // A reused map still holds the previous row's value, so NULL has to overwrite it.
            value = QVariant();
            break;
        }
    }
}

// Starts at the next step, so a row already stepped to is not in the result.
SqlRows SqliteStatement::readAll()
{
    SqlRows rows;
    while (step())
        rows.append(row());
    return rows;
}

bool SqliteStatement::isText(int column) const
{
    // Ask this before utf8, which may convert the value and leave its type undefined.
    return sqlite3_column_type(m_statement, column) == SQLITE_TEXT;
}

qint64 SqliteStatement::integer(int column) const
{
    // SQLite converts other types here: NULL reads as 0, and the text "12abc" as 12.
    return sqlite3_column_int64(m_statement, column);
}

QByteArrayView SqliteStatement::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

void SqliteStatement::fail(int code) const
{
    // SQLite's message describes the connection's latest call, so fail must directly follow the
    // one that failed.
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    // The statement goes to the log only: this text reaches the user's toasts
    // and the failure screen, where SQL says nothing to them.
    qCDebug(lcData).noquote() << "Database error:" << message << "in" << sqlHead(m_sql);
    throw AppError(QStringLiteral("Database error: %1").arg(message));
}
