#include "app/data/store/row_values.h"

#include <cmath>

namespace RowValues {

bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool isInteger(const QVariant &value)
{
    if (isAbsent(value))
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    return !isAbsent(value) && value.typeId() == QMetaType::QString;
}

std::optional<qint64> integer(const QVariant &value)
{
    if (!isInteger(value))
        return std::nullopt;
    return value.toLongLong();
}

std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (isInteger(value))
        return value.toLongLong();
    if (isAbsent(value) || value.typeId() != QMetaType::Double)
        return std::nullopt;
    const double number = value.toDouble();
    // Inside ±2^53 every whole double is exact.
    constexpr double exactLimit = 9007199254740992.0;
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > exactLimit)
        return std::nullopt;
    return qint64(number);
}

QString text(const QVariantMap &row, const QString &column)
{
    return textOr(row, column, QString());
}

QString textOr(const QVariantMap &row, const QString &column, const QString &fallback)
{
    // SQLite columns are loosely typed and the MCP script writes them too: a
    // number in a text column reads as its digits rather than vanishing.
    const QVariant value = row.value(column);
    if (isAbsent(value) || value.typeId() == QMetaType::QByteArray)
        return fallback;
    return value.toString();
}

} // namespace RowValues
