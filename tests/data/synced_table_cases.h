/*
 * Supplies rows and function pointers for table-driven tests, so that one test body can run the
 * same steps on each table. A test can write row through upsert, read it back through byUuid or
 * all, lay changed over it using with(), and write again. rowText() turns a row into text that can
 * be compared and read in a failure message. The pointers work only while the store functions keep
 * the shared signatures declared below.
 */
#pragma once

#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_rows.h"

#include <QStringList>
#include <QVariantMap>
#include <string>
#include <vector>

// The five synchronised tables, each with a row that sets every column away
// from its default and a second version of some of its columns, and the
// store calls that write, read and mark it; shared by the tests of the
// storage side of synchronisation.
namespace SyncedTableCases {

using namespace Qt::StringLiterals;

using RowOf = QCoro::Task<std::optional<QVariantMap>> (*)(NotesDb &, QString);
using AllOf = QCoro::Task<QList<QVariantMap>> (*)(NotesDb &);
using MarkOf = QCoro::Task<> (*)(NotesDb &, QHash<QString, QString>);
using UpsertOf = QCoro::Task<> (*)(NotesDb &, QVariantMap);

// Gives the note upsert the exact UpsertOf signature, where the other tables point straight at
// their SyncRows function. The row is taken by value because a coroutine keeps its parameters in
// its frame: a temporary map from the caller then survives a suspension, which a reference would
// not. The database is a reference and must outlive the task.
inline QCoro::Task<> upsertNote(NotesDb &db, QVariantMap row)
{
    co_await SyncRows::upsertRemote(db, row);
}

// Fixes the kind as a 64-bit integer, which rowText() shows as "int 7". A plain int literal would
// be held as another kind and show as "other int 7", so equal numbers would compare as different
// text.
inline QVariant n(qint64 value)
{
    return QVariant::fromValue(value);
}

// A row as sorted "key=value" lines with the value's kind, so that a text
// "7" and the number 7 differ.
inline std::string rowText(const std::optional<QVariantMap> &row)
{
    // Keeps a missing row apart from an empty one, which gives an empty string.
    if (!row)
        return "none";
    QStringList lines;
    // QVariantMap iterates in key order, so the lines come out sorted however the map was filled.
    for (auto it = row->cbegin(); it != row->cend(); ++it) {
        const QVariant &value = it.value();
        QString shown;
        // Tested before the kinds, so an invalid variant and a typed null both show as "null" and
        // it does not matter which one stands for an empty column.
        if (!value.isValid() || value.isNull())
            shown = u"null"_s;
        else if (value.typeId() == QMetaType::LongLong)
            shown = u"int "_s + value.toString();
        else if (value.typeId() == QMetaType::QString)
            shown = u"text "_s + value.toString();
        else if (value.typeId() == QMetaType::QStringList)
            shown = u"list ["_s + value.toStringList().join(u","_s) + u"]"_s;
        else
            shown = u"other "_s + QString::fromLatin1(value.typeName()) + u" "_s + value.toString();
        // The notes row below gives lines such as "rev=int 7", "title=text Title" and "tags=list
        // [a,b]".
        lines.append(it.key() + u"="_s + shown);
    }
    return lines.join(u"\n"_s).toStdString();
}

// Works on its own copy, so the caller's row stays as it was. A key already present is replaced;
// an invalid QVariant sets the column to null instead of dropping the key, so {"deleted_at",
// QVariant()} yields "deleted_at=null".
inline QVariantMap with(QVariantMap row, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

struct Table {
    const char *name;
    QVariantMap row;     // every column set away from its default
    // Only the listed columns differ, so it has to be laid over row to give a complete one. For
    // notes, projects and memory_scenes it also clears a column to null.
    QVariantMap changed; // a second version of some columns
    UpsertOf upsert;
    RowOf byUuid;
    AllOf all;
    // Check for null before calling: annotations have no hlc, rev or sync_hlc column to mark.
    MarkOf mark; // none for annotations
};

// The rows refer to one another: the note belongs to project p-1, whose main document is n-1, and
// the memory item names scene s-1 and note n-1. The parents p-0 and i-0 have no row here. Times
// differ by table, 11 to 13 for notes and 21 to 23 for projects, so a value read from the wrong
// table or column stands out. Where a row has both hlc and sync_hlc, the two are equal.
inline std::vector<Table> tables()
{
    return {
        {"notes",
         {{u"uuid"_s, u"n-1"_s},
          {u"kind"_s, u"doc"_s},
          {u"doc_format"_s, u"paper"_s},
          {u"memo_status"_s, u"done"_s},
          {u"title"_s, u"Title"_s},
          {u"excerpt"_s, u"Excerpt"_s},
          {u"text"_s, u"plain #a"_s},
          {u"doc"_s, u"{\"v\":1,\"b\":[]}"_s},
          {u"content"_s, u"# Title"_s},
          {u"content_hash"_s, u"7-0badf00d"_s},
          {u"created_at"_s, n(11)},
          {u"updated_at"_s, n(12)},
          {u"hlc"_s, u"12-0001-peer"_s},
          {u"rev"_s, n(7)},
          {u"pinned"_s, n(1)},
          {u"audio"_s, u"a.m4a"_s},
          {u"duration_ms"_s, n(3000)},
          {u"deleted_at"_s, n(13)},
          {u"sync_hlc"_s, u"12-0001-peer"_s},
          {u"project_uuid"_s, u"p-1"_s},
          {u"tags"_s, QStringList{u"a"_s, u"b"_s}}},
         {{u"title"_s, u"Second"_s},
          {u"hlc"_s, u"20-0000-peer"_s},
          {u"sync_hlc"_s, u"20-0000-peer"_s},
          {u"deleted_at"_s, QVariant()},
          {u"tags"_s, QStringList{u"c"_s}}},
         upsertNote,
         SyncRows::rowByUuid,
         SyncRows::allRowsRaw,
         SyncRows::markSynced},
        {"projects",
         {{u"uuid"_s, u"p-1"_s},
          {u"name"_s, u"Space"_s},
          {u"parent_uuid"_s, u"p-0"_s},
          {u"brief"_s, u"Brief"_s},
          {u"status"_s, u"archived"_s},
          {u"main_doc_uuid"_s, u"n-1"_s},
          {u"workspace_path"_s, u"/ws"_s},
          {u"created_at"_s, n(21)},
          {u"updated_at"_s, n(22)},
          {u"hlc"_s, u"22-0000-peer"_s},
          {u"rev"_s, n(4)},
          {u"deleted_at"_s, n(23)},
          {u"sync_hlc"_s, u"22-0000-peer"_s}},
         {{u"name"_s, u"Renamed"_s},
          {u"hlc"_s, u"30-0000-peer"_s},
          {u"sync_hlc"_s, u"30-0000-peer"_s},
          {u"parent_uuid"_s, QVariant()}},
         SyncRows::upsertRemoteProject,
         SyncRows::projectRowByUuid,
         SyncRows::allProjectRowsRaw,
         SyncRows::markProjectsSynced},
        {"memory_scenes",
         {{u"uuid"_s, u"s-1"_s},
          {u"name"_s, u"Scene"_s},
          {u"slug"_s, u"scene"_s},
          {u"category"_s, u"general"_s},
          {u"icon"_s, u"book"_s},
          {u"summary"_s, u"Sum"_s},
          {u"mbti"_s, u"INTJ"_s},
          {u"sort_order"_s, n(5)},
          {u"created_at"_s, n(31)},
          {u"updated_at"_s, n(32)},
          {u"hlc"_s, u"32-0000-peer"_s},
          {u"rev"_s, n(2)},
          {u"deleted_at"_s, n(33)},
          {u"sync_hlc"_s, u"32-0000-peer"_s}},
         {{u"mbti"_s, QVariant()}, {u"hlc"_s, u"40-0000-peer"_s}, {u"sync_hlc"_s, u"40-0000-peer"_s}},
         SyncRows::upsertRemoteMemoryScene,
         SyncRows::memorySceneRowByUuid,
         SyncRows::allMemorySceneRowsRaw,
         SyncRows::markMemoryScenesSynced},
        {"memory_items",
         {{u"uuid"_s, u"i-1"_s},
          {u"scene_uuid"_s, u"s-1"_s},
          {u"kind"_s, u"preference"_s},
          {u"title"_s, u"Card"_s},
          {u"content"_s, u"Body"_s},
          {u"rationale"_s, u"Why"_s},
          {u"source"_s, u"agent"_s},
          {u"source_note_uuid"_s, u"n-1"_s},
          {u"status"_s, u"pending"_s},
          {u"superseded_by"_s, u"i-0"_s},
          {u"pinned"_s, n(1)},
          {u"created_at"_s, n(41)},
          {u"updated_at"_s, n(42)},
          {u"hlc"_s, u"42-0000-peer"_s},
          {u"rev"_s, n(3)},
          {u"deleted_at"_s, n(43)},
          {u"sync_hlc"_s, u"42-0000-peer"_s}},
         {{u"status"_s, u"active"_s}, {u"hlc"_s, u"50-0000-peer"_s}, {u"sync_hlc"_s, u"50-0000-peer"_s}},
         SyncRows::upsertRemoteMemoryItem,
         SyncRows::memoryItemRowByUuid,
         SyncRows::allMemoryItemRowsRaw,
         SyncRows::markMemoryItemsSynced},
        {"annotations",
         {{u"uuid"_s, u"a-1"_s},
          {u"note_uuid"_s, u"n-1"_s},
          {u"quote"_s, u"Quote"_s},
          {u"prefix"_s, u"pre"_s},
          {u"suffix"_s, u"post"_s},
          {u"color"_s, u"teal"_s},
          {u"comment"_s, u"Note"_s},
          {u"created_at"_s, n(51)},
          {u"updated_at"_s, n(52)},
          {u"deleted_at"_s, n(53)}},
         {{u"comment"_s, u"Changed"_s}, {u"updated_at"_s, n(60)}},
         SyncRows::upsertRemoteAnnotation,
         SyncRows::annotationRowByUuid,
         SyncRows::allAnnotationRowsRaw,
         nullptr},
    };
}

} // namespace SyncedTableCases
