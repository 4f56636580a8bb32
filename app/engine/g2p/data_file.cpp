#include "app/engine/g2p/data_file.h"

#include "app/common/app_error.h"

#include <QFile>
#include <QFileInfo>

std::optional<QString> readDataFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Only a regular file (or a link to one) is opened: opening a FIFO waits
    // for a writer for ever, and a device can be read without end.
    if (!info.isFile() && !info.isDir())
        throw AppError(path + QStringLiteral(": not a regular file"));
    QFile file(path);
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
    forEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

void forEachLine(const QString &text, const std::function<void(QStringView line)> &visit)
{
    const QStringView view(text);
    qsizetype start = 0;
    const qsizetype size = view.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = view[i];
        if (c != u'\n' && c != u'\r')
            continue;
        visit(view.sliced(start, i - start));
        if (c == u'\r' && i + 1 < size && view[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        visit(view.sliced(start));
}
