#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Typed reads of database rows and raw row maps, where SQL NULL arrives as
// an invalid or a null QVariant and an integer as any of Qt's integer types.
namespace RowValues {

bool isAbsent(const QVariant &value);
// True for a value of one of Qt's integer types.
bool isInteger(const QVariant &value);
bool isText(const QVariant &value);

// The value of an integer column; nothing when absent or not an integer.
std::optional<qint64> integer(const QVariant &value);
// An integer, or a floating-point number without a fraction (JSON numbers
// often arrive as doubles); nothing for anything else.
std::optional<qint64> wholeNumber(const QVariant &value);
// The value of a text column; the empty text when absent (or a blob). A
// number stored in a text column reads as its decimal text.
QString text(const QVariantMap &row, const QString &column);
// The same, with fallback in place of an absent value.
QString textOr(const QVariantMap &row, const QString &column, const QString &fallback);

} // namespace RowValues
