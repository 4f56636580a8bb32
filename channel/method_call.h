#pragma once

#include <QString>
#include <QVariantMap>

// One call on a named channel: a method name and its arguments. Argument
// values are limited to what the channel carries: null, bool, numbers, text,
// byte arrays, lists and maps with text keys.
struct MethodCall {
    QString method;
    QVariantMap arguments;

    QVariant argument(const QString &key) const { return arguments.value(key); }
};
