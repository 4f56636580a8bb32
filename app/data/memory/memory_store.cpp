/*
 * Keeps memory scenes and their cards in two tables, linked by the scene's uuid. A change carries
 * a stamp of time and hlc and raises rev; deletion merely sets deleted_at, which is why the reads
 * filter on it. Requests with optional fields first become maps of columns, so that fields not
 * given stay untouched in the database. Replacing or approving a card takes several database jobs
 * one after another, and their order matters because the cards refer to each other through
 * superseded_by.
 */
#include "app/data/memory/memory_store.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"

#include <QHash>

using namespace Qt::StringLiterals;

// The coroutines below only stamp, hand jobs to the database worker and turn
// rows into records; every statement and every braced list lives in the plain
// helpers (g++ 12 mishandles both inside coroutine bodies).

namespace {

const QString scenesTable = u"memory_scenes"_s;
const QString itemsTable = u"memory_items"_s;

// Scenes start after the largest live sort order; with none, at 100.
constexpr int sortOrderStep = 10;
constexpr int sortOrderBeforeFirst = 90;

bool _isBlank(const QString &text)
{
    return trimText(text).isEmpty();
}

QVariant _textOrNull(const QString &text)
{
    // Empty text is stored as NULL, which the row readers turn back into empty text.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString _compactUuid(const QString &uuid)
{
    // Without the hyphens the leading characters are all hexadecimal digits, fit for use in a
    // slug.
    QString compact = uuid;
    compact.remove(u'-');
    return compact;
}

// The name lower-cased with every run of characters other than a-z and 0-9
// turned into one "-", without "-" at either end.
QString _slugOfName(const QString &name)
{
    // "My Notes (2)" first becomes "my-notes-2-" and ends as "my-notes-2". A name without Latin
    // letters or digits, such as "阅读", shrinks to "-" and then to nothing; _sceneInsert handles
    // that case.
    QString slug;
    bool inRun = false;
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            slug.append(c);
            inRun = false;
        } else if (!inRun) {
            slug.append(u'-');
            inRun = true;
        }
    }
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug;
}

// ---- statements (run on the database worker) ----

SqlRow _rowByUuid(SqliteConnection &db, const QString &table, const QString &uuid)
{
    // Reads a row back after its insert, so that the caller's record shows what the table really
    // holds. Finding nothing here means the insert did not take effect, hence the exception.
    const SqlRows rows = db.query(table, {}, u"uuid = ?"_s, {uuid}, {}, 1);
    if (rows.isEmpty())
        throw AppError(u"Database error: the row %1 of %2 was not written"_s.arg(uuid, table));
    return rows.first();
}

// Both results of one database job; _scenesWithCounts joins them afterwards.
struct SceneListRows {
    SqlRows scenes;
    SqlRows counts; // scene_uuid, status, c
};

SceneListRows _sceneListRows(SqliteConnection &db)
{
    SceneListRows rows;
    rows.scenes = db.query(scenesTable, {}, u"deleted_at IS NULL"_s, {}, u"sort_order ASC, created_at ASC"_s);
    // Grouping in SQL gives at most one row per scene and status. A scene without active or
    // pending cards has no row at all, which the join reads as zero.
    rows.counts = db.rawQuery(u"SELECT scene_uuid, status, COUNT(*) AS c FROM memory_items "
                              "WHERE deleted_at IS NULL AND status IN ('active', 'pending') "
                              "GROUP BY scene_uuid, status"_s);
    return rows;
}

SqlRows _itemRows(SqliteConnection &db, const QString &sceneUuid, bool includeInactive)
{
    QString where = u"scene_uuid = ? AND deleted_at IS NULL"_s;
    if (!includeInactive)
        where += u" AND status IN ('active', 'pending')"_s;
    // Pending cards come first, then active, superseded and the rest. Within a status the pinned
    // cards lead, and the most recently updated ones follow first. Comparing pinned with 0 puts
    // all nonzero values on one level.
    return db.query(itemsTable, {}, where, {sceneUuid},
                    u"CASE status WHEN 'pending' THEN 0 WHEN 'active' THEN 1 "
                    "WHEN 'superseded' THEN 2 ELSE 3 END, "
                    "(pinned <> 0) DESC, updated_at DESC"_s);
}

std::optional<SqlRow> _liveItemRow(SqliteConnection &db, const QString &uuid)
{
    // A deleted card gives the same empty result as an unknown uuid.
    const SqlRows rows = db.query(itemsTable, {}, u"uuid = ? AND deleted_at IS NULL"_s, {uuid}, {}, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// What can be settled about a new scene before the database is asked; the final slug and the sort
// order need the table and are worked out in _insertScene.
struct SceneInsert {
    QString uuid;
    QString name;
    QString slug; // from the name, before the check against live scenes
    QString summary;
    QString icon;
};

SqlRow _insertScene(SqliteConnection &db, const SceneInsert &scene, const NotesDb::Stamp &stamp)
{
    QString slug = scene.slug;
    const SqlRows taken = db.query(scenesTable, {u"id"_s}, u"slug = ? AND deleted_at IS NULL"_s, {slug}, {}, 1);
    // When a live scene already has the slug, the start of the new scene's uuid sets it apart:
    // "reading" with a uuid beginning 3f2a becomes "reading-3f2a". Slugs of deleted scenes count
    // as free.
    if (!taken.isEmpty())
        slug += u'-' + _compactUuid(scene.uuid).left(4);

    const SqlRows highest = db.rawQuery(u"SELECT MAX(sort_order) AS m FROM memory_scenes WHERE deleted_at IS NULL"_s);
    // MAX over no rows still returns one row, holding NULL, so the null test is what detects the
    // first scene. It then gets 90 + 10 = 100; after a largest value of 120 the next scene gets
    // 130.
    const QVariant largest = highest.isEmpty() ? QVariant() : highest.first().value(u"m"_s);
    const qint64 sortOrder = (largest.isNull() ? sortOrderBeforeFirst : largest.toLongLong()) + sortOrderStep;

    db.insert(scenesTable, {
                               {u"uuid"_s, scene.uuid},
                               {u"name"_s, scene.name},
                               {u"slug"_s, slug},
                               {u"category"_s, memorySceneCategoryName(MemorySceneCategory::Custom)},
                               {u"icon"_s, scene.icon},
                               {u"summary"_s, scene.summary},
                               {u"mbti"_s, QVariant()},
                               {u"sort_order"_s, sortOrder},
                               {u"created_at"_s, stamp.nowMs},
                               {u"updated_at"_s, stamp.nowMs},
                               {u"hlc"_s, stamp.hlc},
                               {u"rev"_s, 1},
                           });
    return _rowByUuid(db, scenesTable, scene.uuid);
}

// One UPDATE of the changed columns with the stamp, then one that counts the
// change in rev. Applies to the row whether live or deleted.
void _updateStamped(SqliteConnection &db, const QString &table, const QString &uuid, QVariantMap changes,
                    const NotesDb::Stamp &stamp)
{
    // The map is a copy of the caller's, and inserting replaces an entry of the same name, so the
    // stamp prevails. An empty map still stamps the row and raises rev.
    changes.insert(u"updated_at"_s, stamp.nowMs);
    changes.insert(u"hlc"_s, stamp.hlc);
    db.update(table, changes, u"uuid = ?"_s, {uuid});
    // rev is raised inside SQL because the new value depends on the stored one. A table name
    // cannot be a bound parameter and is therefore put into the text; the callers pass the two
    // constants above.
    db.rawUpdate(u"UPDATE %1 SET rev = rev + 1 WHERE uuid = ?"_s.arg(table), {uuid});
}

void _deleteScene(SqliteConnection &db, const QString &uuid, const NotesDb::Stamp &stamp)
{
    // One list serves both statements: its last value is matched against uuid in the first and
    // against scene_uuid in the second. The scene and its cards thus get the same deletion time
    // and hlc.
    const QVariantList args = {stamp.nowMs, stamp.nowMs, stamp.hlc, uuid};
    db.rawUpdate(u"UPDATE memory_scenes SET deleted_at = ?, updated_at = ?, hlc = ?, "
                 "rev = rev + 1 WHERE uuid = ?"_s,
                 args);
    // Cards deleted earlier are excluded and keep their own deletion time and stamp.
    db.rawUpdate(u"UPDATE memory_items SET deleted_at = ?, updated_at = ?, hlc = ?, "
                 "rev = rev + 1 WHERE scene_uuid = ? AND deleted_at IS NULL"_s,
                 args);
}

void _deleteItem(SqliteConnection &db, const QString &uuid, const NotesDb::Stamp &stamp)
{
    // The row remains in the table, marked as deleted, and drops out of the reads that ask for
    // live cards.
    db.rawUpdate(u"UPDATE memory_items SET deleted_at = ?, updated_at = ?, hlc = ?, "
                 "rev = rev + 1 WHERE uuid = ?"_s,
                 {stamp.nowMs, stamp.nowMs, stamp.hlc, uuid});
}

SqlRow _insertItem(SqliteConnection &db, const QString &uuid, const NewMemoryItem &item, const NotesDb::Stamp &stamp)
{
    // A source note that is missing or blank ends up as NULL.
    const QString sourceNote = trimText(item.sourceNoteUuid.value_or(QString()));
    db.insert(itemsTable, {
                              {u"uuid"_s, uuid},
                              {u"scene_uuid"_s, item.sceneUuid},
                              {u"kind"_s, memoryItemKindName(item.kind)},
                              {u"title"_s, trimText(item.title)},
                              {u"content"_s, trimText(item.content)},
                              {u"rationale"_s, trimText(item.rationale)},
                              {u"source"_s, u"user"_s},
                              {u"source_note_uuid"_s, _textOrNull(sourceNote)},
                              {u"status"_s, memoryItemStatusName(MemoryItemStatus::Active)},
                              {u"superseded_by"_s, QVariant()},
                              {u"pinned"_s, item.pinned ? 1 : 0},
                              {u"created_at"_s, stamp.nowMs},
                              {u"updated_at"_s, stamp.nowMs},
                              {u"hlc"_s, stamp.hlc},
                              {u"rev"_s, 1},
                          });
    return _rowByUuid(db, itemsTable, uuid);
}

// Whether target may be superseded by approving a card of sceneUuid: only a
// live card of that same scene. The outside script writes superseded_by of
// pending cards, so the name is checked here rather than trusted.
bool _isReplaceable(SqliteConnection &db, const QString &target, const QString &sceneUuid)
{
    return !db.query(itemsTable, {u"id"_s}, u"uuid = ? AND scene_uuid = ? AND deleted_at IS NULL"_s,
                     {target, sceneUuid}, {}, 1)
                .isEmpty();
}

void _markSuperseded(SqliteConnection &db, const QString &target, const QString &sceneUuid, const QString &by,
                     const NotesDb::Stamp &stamp)
{
    // The conditions of _isReplaceable are repeated here because the check ran in an earlier job.
    // A card deleted or moved to another scene in between is left alone.
    db.rawUpdate(u"UPDATE memory_items SET status = ?, superseded_by = ?, updated_at = ?, "
                 "hlc = ?, rev = rev + 1 "
                 "WHERE uuid = ? AND scene_uuid = ? AND deleted_at IS NULL"_s,
                 {memoryItemStatusName(MemoryItemStatus::Superseded), by, stamp.nowMs, stamp.hlc, target, sceneUuid});
}

// ---- values ----

QVariantMap _sceneChanges(const MemorySceneUpdate &update)
{
    QVariantMap changes;
    // A blank name or icon is ignored and the old value stays, whereas a blank summary is written
    // and empties the column.
    if (update.name && !_isBlank(*update.name))
        changes.insert(u"name"_s, trimText(*update.name));
    if (update.summary)
        changes.insert(u"summary"_s, trimText(*update.summary));
    if (update.icon && !_isBlank(*update.icon))
        changes.insert(u"icon"_s, trimText(*update.icon));
    // Clearing wins when a new code is given as well. Otherwise " intj " is stored as "INTJ" and a
    // blank code as NULL. The code is not compared with the known profiles here.
    if (update.clearMbti)
        changes.insert(u"mbti"_s, QVariant());
    else if (update.mbti)
        changes.insert(u"mbti"_s, _textOrNull(trimText(*update.mbti).toUpper()));
    return changes;
}

QVariantMap _itemChanges(const MemoryItemUpdate &update)
{
    QVariantMap changes;
    // An empty scene uuid is ignored, so an update cannot detach a card from its scene that way.
    if (update.sceneUuid && !update.sceneUuid->isEmpty())
        changes.insert(u"scene_uuid"_s, *update.sceneUuid);
    if (update.kind)
        changes.insert(u"kind"_s, memoryItemKindName(*update.kind));
    // A title cannot be blanked by an update, but content and rationale can.
    if (update.title && !_isBlank(*update.title))
        changes.insert(u"title"_s, trimText(*update.title));
    if (update.content)
        changes.insert(u"content"_s, trimText(*update.content));
    if (update.rationale)
        changes.insert(u"rationale"_s, trimText(*update.rationale));
    if (update.status)
        changes.insert(u"status"_s, memoryItemStatusName(*update.status));
    if (update.supersededBy)
        changes.insert(u"superseded_by"_s, *update.supersededBy);
    if (update.pinned)
        changes.insert(u"pinned"_s, *update.pinned ? 1 : 0);
    return changes;
}

QVariantMap _approvalChanges(const MemoryItemApproval &approval)
{
    // Approval goes through the same rules as an ordinary edit, so a blank title leaves the
    // proposed one in place.
    MemoryItemUpdate update;
    update.kind = approval.kind;
    update.title = approval.title;
    update.content = approval.content;
    update.rationale = approval.rationale;
    update.pinned = approval.pinned;
    update.status = MemoryItemStatus::Active;
    QVariantMap changes = _itemChanges(update);
    // An approved card no longer proposes a replacement. NULL is set directly in the map because a
    // MemoryItemUpdate can carry only text for this column.
    changes.insert(u"superseded_by"_s, QVariant());
    return changes;
}

// ---- records ----

MemoryScene _sceneOrThrow(const SqlRow &row)
{
    // For a single record an unreadable row becomes an exception, since the caller has nothing
    // else to work with; the list functions below skip such rows instead. The counts stay zero,
    // which fits a scene that was just created.
    Result<MemoryScene> scene = MemoryScene::fromRow(row);
    if (!scene)
        throw AppError(scene.error().message);
    return std::move(scene).value();
}

MemoryItem _itemOrThrow(const SqlRow &row)
{
    Result<MemoryItem> item = MemoryItem::fromRow(row);
    if (!item)
        throw AppError(item.error().message);
    return std::move(item).value();
}

QList<MemoryScene> _scenesWithCounts(const SceneListRows &rows)
{
    QHash<QString, int> active;
    QHash<QString, int> pending;
    for (const SqlRow &row : rows.counts) {
        const QString scene = row.value(u"scene_uuid"_s).toString();
        const int count = row.value(u"c"_s).toInt();
        // The query lets only active and pending through, so whatever is not active here is
        // pending.
        if (row.value(u"status"_s).toString() == u"active"_s)
            active[scene] += count;
        else
            pending[scene] += count;
    }
    QList<MemoryScene> scenes;
    for (const SqlRow &row : rows.scenes) {
        const QString uuid = row.value(u"uuid"_s).toString();
        // A uuid absent from a hash yields 0, which covers scenes without cards.
        Result<MemoryScene> scene = MemoryScene::fromRow(row, active.value(uuid), pending.value(uuid));
        // One unreadable row costs only its own entry and does not make the whole list fail.
        if (scene)
            scenes.append(std::move(scene).value());
    }
    return scenes;
}

QList<MemoryItem> _readableItems(const SqlRows &rows)
{
    QList<MemoryItem> items;
    for (const SqlRow &row : rows) {
        Result<MemoryItem> item = MemoryItem::fromRow(row);
        if (item)
            items.append(std::move(item).value());
    }
    return items;
}

AppError _originalMissing(const QString &uuid)
{
    return AppError(trPair(u"原记忆不存在："_s + uuid, u"Original memory item not found: "_s + uuid));
}

InvalidArgumentError _blankSceneName()
{
    return InvalidArgumentError(trPair(u"记忆场景名称不能为空"_s, u"Memory scene name cannot be empty"_s));
}

InvalidArgumentError _blankTitle()
{
    return InvalidArgumentError(trPair(u"记忆标题不能为空"_s, u"Memory title cannot be empty"_s));
}

SceneInsert _sceneInsert(const NewMemoryScene &scene, const QString &uuid)
{
    const QString name = trimText(scene.name);
    QString slug = _slugOfName(name);
    // A name that leaves no slug gets one from the uuid: 3f2a9c1b-... gives "scene-3f2a9c". The
    // shown name is not affected.
    if (slug.isEmpty())
        slug = u"scene-"_s + _compactUuid(uuid).left(6);
    return SceneInsert{uuid, name, slug, trimText(scene.summary), scene.icon};
}

} // namespace

namespace MemoryStore {

QCoro::Task<QList<MemoryScene>> listMemoryScenes(NotesDb &db)
{
    auto job = [](SqliteConnection &c) { return _sceneListRows(c); };
    const SceneListRows rows = co_await db.run(std::move(job));
    co_return _scenesWithCounts(rows);
}

// The texts are taken by value because the coroutine goes on after it has been suspended, when a
// caller's temporaries may be gone. The database is held by reference and must outlive the task.
QCoro::Task<QList<MemoryItem>> listMemoryItems(NotesDb &db, QString sceneUuid, bool includeInactive)
{
    auto job = [sceneUuid, includeInactive](SqliteConnection &c) { return _itemRows(c, sceneUuid, includeInactive); };
    const SqlRows rows = co_await db.run(std::move(job));
    co_return _readableItems(rows);
}

QCoro::Task<std::optional<MemoryItem>> memoryItemByUuid(NotesDb &db, QString uuid)
{
    auto job = [uuid](SqliteConnection &c) { return _liveItemRow(c, uuid); };
    const std::optional<SqlRow> row = co_await db.run(std::move(job));
    // No live card is an ordinary result and gives an empty optional; a card that exists but
    // cannot be read throws.
    if (!row)
        co_return std::nullopt;
    co_return _itemOrThrow(*row);
}

QCoro::Task<MemoryScene> createMemoryScene(NotesDb &db, NewMemoryScene scene)
{
    // Tested before a stamp is taken or a job is started, so a refused scene leaves no trace in
    // the database.
    if (_isBlank(scene.name))
        throw _blankSceneName();
    const NotesDb::Stamp stamp = db.stamp();
    // The uuid is made here and not in the job because the fallback slug is derived from it.
    const SceneInsert insert = _sceneInsert(scene, newUuidV4());
    auto job = [insert, stamp](SqliteConnection &c) { return _insertScene(c, insert, stamp); };
    const SqlRow row = co_await db.run(std::move(job));
    co_return _sceneOrThrow(row);
}

QCoro::Task<> updateMemoryScene(NotesDb &db, QString uuid, MemorySceneUpdate update)
{
    const NotesDb::Stamp stamp = db.stamp();
    // When no field is set the map is empty, yet the scene still gets a new updated_at and a
    // higher rev. A uuid that matches no row changes nothing and raises no error here.
    const QVariantMap changes = _sceneChanges(update);
    auto job = [uuid, changes, stamp](SqliteConnection &c) { _updateStamped(c, scenesTable, uuid, changes, stamp); };
    co_await db.run(std::move(job));
}

QCoro::Task<> deleteMemoryScene(NotesDb &db, QString uuid)
{
    const NotesDb::Stamp stamp = db.stamp();
    // The scene and its live cards are marked in the same job.
    auto job = [uuid, stamp](SqliteConnection &c) { _deleteScene(c, uuid, stamp); };
    co_await db.run(std::move(job));
}

QCoro::Task<MemoryItem> createMemoryItem(NotesDb &db, NewMemoryItem item)
{
    if (_isBlank(item.title))
        throw _blankTitle();
    const NotesDb::Stamp stamp = db.stamp();
    const QString uuid = newUuidV4();
    // The job holds copies of the card and the stamp, so it does not depend on the coroutine's own
    // variables while it runs.
    auto job = [uuid, item, stamp](SqliteConnection &c) { return _insertItem(c, uuid, item, stamp); };
    const SqlRow row = co_await db.run(std::move(job));
    co_return _itemOrThrow(row);
}

QCoro::Task<> updateMemoryItem(NotesDb &db, QString uuid, MemoryItemUpdate update)
{
    const NotesDb::Stamp stamp = db.stamp();
    // The card is not required to be live: the update reaches a deleted row too, without bringing
    // it back.
    const QVariantMap changes = _itemChanges(update);
    auto job = [uuid, changes, stamp](SqliteConnection &c) { _updateStamped(c, itemsTable, uuid, changes, stamp); };
    co_await db.run(std::move(job));
}

QCoro::Task<> deleteMemoryItem(NotesDb &db, QString uuid)
{
    const NotesDb::Stamp stamp = db.stamp();
    auto job = [uuid, stamp](SqliteConnection &c) { _deleteItem(c, uuid, stamp); };
    co_await db.run(std::move(job));
}

QCoro::Task<MemoryItem> supersedeMemoryItem(NotesDb &db, QString uuid, MemoryItemReplacement replacement)
{
    const std::optional<MemoryItem> old = co_await memoryItemByUuid(db, uuid);
    if (!old)
        throw _originalMissing(uuid);

    NewMemoryItem item;
    // The replacement stays in the scene of the old card and keeps its source note; the other
    // fields come from the caller.
    item.sceneUuid = old->sceneUuid;
    item.kind = replacement.kind;
    item.title = replacement.title;
    item.content = replacement.content;
    item.rationale = replacement.rationale;
    item.pinned = replacement.pinned;
    item.sourceNoteUuid = old->sourceNoteUuid;
    // The new card has to exist first, because the old one is about to record its uuid. If
    // creation fails, for instance on a blank title, the old card is still untouched.
    const MemoryItem created = co_await createMemoryItem(db, item);

    MemoryItemUpdate retire;
    retire.status = MemoryItemStatus::Superseded;
    retire.supersededBy = created.uuid;
    // The old card gives up its pin; the new one is pinned only if the replacement asks for it.
    retire.pinned = false;
    co_await updateMemoryItem(db, uuid, retire);
    co_return created;
}

QCoro::Task<> approveMemoryItem(NotesDb &db, QString uuid, MemoryItemApproval approval)
{
    const std::optional<MemoryItem> card = co_await memoryItemByUuid(db, uuid);
    // A card that has been deleted in the meantime is passed over without an error.
    if (!card)
        co_return;
    // Taken from the card as it was before approval, since the approval itself sets superseded_by
    // to NULL.
    const QString target = card->supersededBy;
    const QString sceneUuid = card->sceneUuid;

    const NotesDb::Stamp stamp = db.stamp();
    const QVariantMap changes = _approvalChanges(approval);
    auto approve = [uuid, changes, stamp](SqliteConnection &c) { _updateStamped(c, itemsTable, uuid, changes, stamp); };
    co_await db.run(std::move(approve));

    // Without a target the card is simply a new one. A card naming itself must stop here, or the
    // step below would retire the card just approved.
    if (target.isEmpty() || target == uuid)
        co_return;
    auto check = [target, sceneUuid](SqliteConnection &c) { return _isReplaceable(c, target, sceneUuid); };
    const bool replaceable = co_await db.run(std::move(check));
    // The approval stands even when the named card cannot be replaced; it then counts as an
    // addition.
    if (!replaceable)
        co_return;
    // Retiring the old card is a change of its own, made after the approval, and so gets its own
    // stamp.
    const NotesDb::Stamp second = db.stamp();
    auto retire = [target, sceneUuid, uuid, second](SqliteConnection &c) {
        _markSuperseded(c, target, sceneUuid, uuid, second);
    };
    co_await db.run(std::move(retire));
}

} // namespace MemoryStore
