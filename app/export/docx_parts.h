#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One picture embedded in a Word package.
struct DocxMedia {
    QString fileName;      // "image" + number + "." + extension
    QString relationId;    // "rId" + the same number
    QByteArray bytes;      // the file exactly as read
    qint64 cx = 0;         // width in EMU
    qint64 cy = 0;         // height in EMU
};

// The fixed and list-driven parts of a Word package.
namespace DocxParts {
QString contentTypes(const QList<DocxMedia> &media);
QString packageRelations();
QString documentRelations(const QList<DocxMedia> &media);
QString document(const QString &body);
QString styles();
} // namespace DocxParts
