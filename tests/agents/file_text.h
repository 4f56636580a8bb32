/*
 * Lets tests set up and compare whole files in one call, with text going through UTF-8 both ways.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Plain file reads and writes for the tests' fixtures.
namespace FileText {

inline QString read(const QString &path)
{
    QFile file(path);
    // The marker makes a comparison with expected content fail visibly when the file is missing.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

inline void write(const QString &path, const QByteArray &bytes)
{
    // QFile does not create parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline void write(const QString &path, const QString &text)
{
    write(path, text.toUtf8());
}

} // namespace FileText
