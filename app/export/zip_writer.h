#pragma once

#include "app/common/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A zip archive built in memory: entries in the order added, each
// compressed with Deflate and stamped with the time it is written; no
// encryption, no comment.
class ZipWriter {
public:
    void add(const QString &name, QByteArray bytes);
    // The archive's bytes, or the reason libzip gave.
    Result<QByteArray> finish() const;

private:
    struct Entry {
        QString name;
        QByteArray bytes;
    };
    QList<Entry> m_entries;
};
