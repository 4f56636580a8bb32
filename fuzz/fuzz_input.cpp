/*
 * Turns a fuzzer's raw bytes into what a target works on: bytes, text, a fixed number of parts, or
 * files on disk. It also stops the process when a checked property fails. The parts can go
 * straight to folderWith(), whose single folder is shared by all calls.
 */
#include "fuzz/fuzz_input.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace FuzzInput {

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

QList<QByteArray> parts(const uint8_t *data, size_t size, int count)
{
    static const QByteArray separator("\n@@\n");
    const QByteArray input = bytes(data, size);
    QList<QByteArray> cut;
    qsizetype from = 0;
    // Stops after count - 1 cuts so the rest stays whole: with count 2, "a\n@@\nb\n@@\nc" gives
    // "a" and "b\n@@\nc".
    while (cut.size() < count - 1) {
        const qsizetype at = input.indexOf(separator, from);
        if (at < 0)
            break;
        cut.append(input.mid(from, at - from));
        from = at + separator.size();
    }
    cut.append(input.mid(from));
    while (cut.size() < count)
        cut.append(QByteArray());
    return cut;
}

QString folderWith(const QStringList &names, const QList<QByteArray> &contents)
{
    // Static, so the folder is made on the first call and later runs only rewrite its files.
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = folder.filePath(names[i]);
        const QByteArray content = i < contents.size() ? contents[i] : QByteArray();
        if (content.isEmpty()) {
            // An earlier run may have written this file, so leaving it out means deleting it.
            QFile::remove(path);
            continue;
        }
        QFile file(path);
        // A failed or short write aborts, since the target would otherwise read something other
        // than its input.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            std::abort();
    }
    return folder.path();
}

} // namespace FuzzInput

namespace FuzzInput {

void check(bool holds, const char *condition, const char *file, int line)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace FuzzInput
