#pragma once

#include <QString>
#include <QVariantMap>

// One call on a named channel: a method name and its arguments, one value of
// what the channel carries: null, bool, numbers, text, byte arrays, lists and
// maps with text keys. Most methods take a map of named arguments.
struct MethodCall {
    QString method;
    QVariant arguments;

    // The named argument; null when the arguments are not a map.
    QVariant argument(const QString &key) const { return arguments.toMap().value(key); }
};
