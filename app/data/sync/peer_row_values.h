#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A peer's raw row checked whole and turned into the values its table
// stores: absent values take the column's default (now for the times), and
// doc_format and memo_status are kept by their known names.
//
// A value of the wrong type (a number where text belongs, text where a
// number belongs, a "uuid" that is missing, empty or not well-formed
// (isWellFormedUuid), "tags" that are not a list of texts), an "hlc" that
// does not read as a clock value or an "updated_at" beyond any clock's
// millis refuses the whole row with
// InvalidArgumentError, so a malformed row is never stored and never reaches
// the clock. Pure: nothing is read or written here.
// The synchronised tables and the note rows' added tags list, as peers name
// them.
namespace SyncNames {
inline const QString notesTable = QStringLiteral("notes");
inline const QString projectsTable = QStringLiteral("projects");
inline const QString scenesTable = QStringLiteral("memory_scenes");
inline const QString itemsTable = QStringLiteral("memory_items");
inline const QString annotationsTable = QStringLiteral("annotations");
inline const QString tagsKey = QStringLiteral("tags");
// The columns of a table that travel; the local id and a note's linked file
// (source_path) stay behind.
const QStringList &columnsOf(const QString &table);
} // namespace SyncNames

namespace PeerRowValues {

struct NoteWrite {
    QVariantMap values; // by column; sync_hlc only with markSynced
    QStringList tags;
};

// Refuses a row of table whose uuid is not well-formed (isWellFormedUuid):
// it reaches the store's keys, the mirror's file headers and the pages that
// list rows, so a line break, a quote or a bidi override in it goes no
// further than here.
void checkUuid(const QString &table, const QString &uuid);

NoteWrite noteWrite(const QVariantMap &row, bool markSynced, qint64 now);
QVariantMap projectValues(const QVariantMap &row, qint64 now);
QVariantMap sceneValues(const QVariantMap &row, qint64 now);
QVariantMap itemValues(const QVariantMap &row, qint64 now);
// In column order: uuid, note_uuid, quote, prefix, suffix, color, comment,
// created_at, updated_at, deleted_at. The times may arrive as JSON numbers
// with a fraction and are cut to whole milliseconds; a colour outside the
// annotation colours becomes the default.
QVariantList annotationValues(const QVariantMap &row, qint64 now);

} // namespace PeerRowValues
