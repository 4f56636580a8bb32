/*
 * Reads a whole data file as UTF-8 text and cuts text into lines; a missing file is an ordinary
 * empty answer, while one that exists but cannot be read throws with its path and the reason.
 */
#include "app/engine/data_file.h"

#include "app/common/app_error.h"

#include <QFile>

std::optional<QString> readDataFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(path + QStringLiteral(": ") + file.errorString());
    return QString::fromUtf8(bytes);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break: without the skip, "a\r\nb" would give an empty line in the middle.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text that ends in a break adds no empty last line.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}
