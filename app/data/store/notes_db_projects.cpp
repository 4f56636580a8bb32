// The Space operations of NotesDb: list, read, create, change and delete.
//
// Validation runs on the UI thread against the live Spaces before anything
// is stamped, so a refused change leaves the clock and revision untouched.

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project_tree.h"

using namespace Qt::StringLiterals;

namespace {

const QString projectsTable = u"projects"_s;

// Empty text becomes SQL NULL, so an optional column has one spelling of "none" instead of two.
// Only a zero-length string counts, which is why the callers trim first.
QVariant _orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

InvalidArgumentError _emptyName()
{
    return InvalidArgumentError(trPair(u"项目名称不能为空"_s, u"Space name cannot be empty"_s));
}

InvalidArgumentError _noParent()
{
    return InvalidArgumentError(trPair(u"父空间不存在"_s, u"Parent Space does not exist"_s));
}

InvalidArgumentError _tooDeep()
{
    return InvalidArgumentError(trPair(u"目录最多支持 3 层"_s, u"Spaces support up to 3 nesting levels"_s));
}

InvalidArgumentError _ownChild()
{
    return InvalidArgumentError(trPair(u"不能将空间设为自己的子空间"_s, u"Cannot set a Space as its own child"_s));
}

InvalidArgumentError _intoDescendant()
{
    return InvalidArgumentError(
        trPair(u"不能将空间移动到自己的子空间下"_s, u"Cannot move a Space into its own descendant"_s));
}

bool _contains(const QList<Project> &spaces, const QString &uuid)
{
    return std::any_of(spaces.cbegin(), spaces.cend(), [&uuid](const Project &space) { return space.uuid == uuid; });
}

// Why parent cannot take a new Space, or nothing when it can.
std::optional<InvalidArgumentError> _refusedAsNewParent(const QList<Project> &all, const QString &parent)
{
    if (!_contains(all, parent))
        return _noParent();
    // The new Space sits one level below parent, hence the minus one. With a maxDepth of 3, a
    // parent at depth 2 passes because 2 > 2 is false, while one at depth 3 is refused.
    if (ProjectTree::depthOf(all, parent) > ProjectTree::maxDepth - 1)
        return _tooDeep();
    return std::nullopt;
}

// Why uuid cannot move under parent, or nothing when it can.
std::optional<InvalidArgumentError> _refusedMove(const QList<Project> &all, const QString &uuid, const QString &parent)
{
    if (!_contains(all, parent))
        return _noParent();
    // Moving a Space under its own descendant would close a loop: the branch would hang from
    // itself and no longer lead up to a top-level Space. The case parent == uuid is turned away
    // earlier, in updateProject.
    if (ProjectTree::descendantUuids(all, uuid).contains(parent))
        return _intoDescendant();
    // The whole branch moves, so its height counts as well as the parent's depth. With a maxDepth
    // of 3, a branch of height 2 fits under a parent at depth 1 (1 + 2 = 3) but not under one at
    // depth 2 (2 + 2 = 4).
    if (ProjectTree::depthOf(all, parent) + ProjectTree::subtreeHeight(all, uuid) > ProjectTree::maxDepth)
        return _tooDeep();
    return std::nullopt;
}

// Documents per Space: memos and mind maps are not counted. The index of
// live notes by kind and Space holds every column this reads, already in
// Space order: the table itself (wide rows) is not touched. Read through the
// table, this count held up the first screen of a 100,000-note library by a
// quarter of a second.
QHash<QString, int> _documentCounts(SqliteConnection &db)
{
    QHash<QString, int> counts;
    // A Space without live documents yields no group, so it is absent from the result and the
    // reader has to take a missing key as 0.
    const SqlRows rows =
        db.rawQuery(u"SELECT project_uuid, COUNT(*) AS c FROM notes WHERE deleted_at IS NULL AND kind = 'doc' "
                    "AND project_uuid IS NOT NULL GROUP BY project_uuid"_s);
    for (const SqlRow &row : rows)
        counts.insert(row.value(u"project_uuid"_s).toString(), row.value(u"c"_s).toInt());
    return counts;
}

QList<Project> _selectProjects(SqliteConnection &db, bool includeArchived)
{
    const QString where = includeArchived ? u"deleted_at IS NULL"_s : u"deleted_at IS NULL AND status = 'active'"_s;
    // Active Spaces come first, then all others, and within each group the latest changed leads.
    const SqlRows rows =
        db.query(projectsTable, {}, where, {}, u"CASE WHEN status = 'active' THEN 0 ELSE 1 END, updated_at DESC"_s);
    const QHash<QString, int> counts = _documentCounts(db);
    QList<Project> projects;
    projects.reserve(rows.size());
    for (const SqlRow &row : rows)
        projects.append(Project::fromRow(row, counts.value(row.value(u"uuid"_s).toString())));
    return projects;
}

// Finds archived Spaces too, since only deleted_at is tested; a trashed or unknown uuid gives
// nothing.
std::optional<Project> _selectProject(SqliteConnection &db, const QString &uuid)
{
    const SqlRows rows = db.query(projectsTable, {}, u"uuid = ? AND deleted_at IS NULL"_s, {uuid}, QString(), 1);
    if (rows.isEmpty())
        return std::nullopt;
    // Counts by the same conditions as _documentCounts but for this Space alone. Keep the two in
    // step, or a Space would show one number in the list and another when read singly.
    const SqlRows count = db.rawQuery(u"SELECT COUNT(*) AS c FROM notes WHERE deleted_at IS NULL "
                                      "AND kind = 'doc' AND project_uuid = ?"_s,
                                      {uuid});
    return Project::fromRow(rows.first(), count.isEmpty() ? 0 : count.first().value(u"c"_s).toInt());
}

QVariantMap _newProjectValues(const QString &name, const std::optional<QString> &parent, const QString &brief,
                              const std::optional<QString> &workspacePath, const NotesDb::Stamp &stamp)
{
    QVariantMap values;
    values.insert(u"uuid"_s, newUuidV4());
    values.insert(u"name"_s, name);
    values.insert(u"parent_uuid"_s, parent ? QVariant(*parent) : QVariant());
    values.insert(u"brief"_s, trimText(brief));
    values.insert(u"status"_s, projectStatusName(ProjectStatus::Active));
    values.insert(u"main_doc_uuid"_s, QVariant());
    // Absent, empty and blank-only paths all end as NULL.
    values.insert(u"workspace_path"_s, _orNull(trimText(workspacePath.value_or(QString()))));
    values.insert(u"created_at"_s, stamp.nowMs);
    values.insert(u"updated_at"_s, stamp.nowMs);
    values.insert(u"hlc"_s, stamp.hlc);
    values.insert(u"rev"_s, 1);
    return values;
}

// Reads the row back by its new id, so the result carries what the table holds, including the id
// and the columns that values leaves to their defaults. No document count is passed: a uuid made a
// moment ago has no notes yet.
Project _insertProject(SqliteConnection &db, const QVariantMap &values)
{
    const qint64 id = db.insert(projectsTable, values);
    const SqlRows rows = db.query(projectsTable, {}, u"id = ?"_s, {id});
    if (rows.isEmpty())
        throw AppError(u"Database error: the new Space %1 cannot be read back"_s.arg(id));
    return Project::fromRow(rows.first());
}

// The new parent of an update: nothing when the parent stays, a null
// QVariant for none, else the parent's uuid.
std::optional<QVariant> _parentColumn(const ProjectUpdate &changes)
{
    // The clear flag wins over a parentUuid given along with it.
    if (changes.clearParent)
        return QVariant();
    if (!changes.parentUuid)
        return std::nullopt;
    // A blank uuid also means no parent, with the same result as clearParent.
    return _orNull(trimText(*changes.parentUuid));
}

// Builds a partial row: a field not set in changes adds no key, so its column keeps its value. The
// time and clock go in regardless, so even an empty change marks the Space as updated.
QVariantMap _updateValues(const ProjectUpdate &changes, const std::optional<QVariant> &parent,
                          const NotesDb::Stamp &stamp)
{
    QVariantMap values;
    values.insert(u"updated_at"_s, stamp.nowMs);
    values.insert(u"hlc"_s, stamp.hlc);
    // A blank name is passed over and the old one stays, where createProject would throw.
    if (changes.name && !trimText(*changes.name).isEmpty())
        values.insert(u"name"_s, trimText(*changes.name));
    // The outer optional says whether to write the column at all; the QVariant inside may be null,
    // which moves the Space to the top level.
    if (parent)
        values.insert(u"parent_uuid"_s, *parent);
    if (changes.brief)
        values.insert(u"brief"_s, trimText(*changes.brief));
    if (changes.status)
        values.insert(u"status"_s, projectStatusName(*changes.status));
    if (changes.clearMainDoc)
        values.insert(u"main_doc_uuid"_s, QVariant());
    else if (changes.mainDocUuid)
        values.insert(u"main_doc_uuid"_s, *changes.mainDocUuid);
    if (changes.clearWorkspacePath)
        values.insert(u"workspace_path"_s, QVariant());
    else if (changes.workspacePath)
        values.insert(u"workspace_path"_s, _orNull(trimText(*changes.workspacePath)));
    return values;
}

// The increment has its own statement because the map holds plain values, not an expression over
// the old rev.
void _updateProject(SqliteConnection &db, const QString &uuid, const QVariantMap &values)
{
    db.update(projectsTable, values, u"uuid = ?"_s, {uuid});
    db.rawUpdate(u"UPDATE projects SET rev = rev + 1 WHERE uuid = ?"_s, {uuid});
}

// What deleting uuid touches: its own parent and its live children.
struct Family {
    // Null for a top-level Space or an unknown uuid; the children then become top-level
    // themselves.
    QVariant parent;
    QStringList children;
};

Family _familyOf(SqliteConnection &db, const QString &uuid)
{
    Family family;
    const SqlRows self = db.query(projectsTable, {u"parent_uuid"_s}, u"uuid = ?"_s, {uuid}, QString(), 1);
    if (!self.isEmpty())
        family.parent = self.first().value(u"parent_uuid"_s);
    const SqlRows children =
        db.query(projectsTable, {u"uuid"_s}, u"parent_uuid = ? AND deleted_at IS NULL"_s, {uuid}, u"id"_s);
    for (const SqlRow &row : children)
        family.children.append(row.value(u"uuid"_s).toString());
    return family;
}

// Lifts each child to parent with its own stamp, then trashes the Space.
void _trashProject(SqliteConnection &db, const QString &uuid, const Family &family,
                   const QList<NotesDb::Stamp> &childStamps, const NotesDb::Stamp &stamp)
{
    // childStamps must hold one stamp per child in the same order, as they are paired by index. If
    // A holds B and B holds C, trashing B writes A's uuid into C, so C keeps a live parent.
    for (qsizetype i = 0; i < family.children.size(); ++i) {
        const NotesDb::Stamp &mark = childStamps[i];
        db.rawUpdate(u"UPDATE projects SET parent_uuid = ?, updated_at = ?, hlc = ?, rev = rev + 1 "
                     "WHERE uuid = ?"_s,
                     {family.parent, mark.nowMs, mark.hlc, family.children[i]});
    }
    // The row is only marked. It stays in the table with a new clock value and a higher rev, and
    // the live reads above pass it by through deleted_at.
    db.rawUpdate(u"UPDATE projects SET deleted_at = ?, updated_at = ?, hlc = ?, rev = rev + 1 "
                 "WHERE uuid = ?"_s,
                 {stamp.nowMs, stamp.nowMs, stamp.hlc, uuid});
}

} // namespace

QCoro::Task<QList<Project>> NotesDb::listProjects(bool includeArchived)
{
    auto job = [includeArchived](SqliteConnection &db) { return _selectProjects(db, includeArchived); };
    co_return co_await run(std::move(job));
}

QCoro::Task<std::optional<Project>> NotesDb::projectByUuid(QString uuid)
{
    auto job = [uuid](SqliteConnection &db) { return _selectProject(db, uuid); };
    co_return co_await run(std::move(job));
}

QCoro::Task<Project> NotesDb::createProject(QString name, QString parentUuid, QString brief,
                                            std::optional<QString> workspacePath)
{
    const QString trimmedName = trimText(name);
    if (trimmedName.isEmpty())
        throw _emptyName();
    // A blank parentUuid means a top-level Space, which needs no tree check and so no read of the
    // list.
    std::optional<QString> parent;
    if (const QString trimmedParent = trimText(parentUuid); !trimmedParent.isEmpty())
        parent = trimmedParent;
    if (parent) {
        // Archived Spaces are listed as well: they can be parents and they count towards depth.
        const QList<Project> all = co_await listProjects(true);
        if (const std::optional<InvalidArgumentError> refusal = _refusedAsNewParent(all, *parent))
            throw *refusal;
    }
    const Stamp mark = stamp();
    const QVariantMap values = _newProjectValues(trimmedName, parent, brief, workspacePath, mark);
    auto job = [values](SqliteConnection &db) { return _insertProject(db, values); };
    co_return co_await run(std::move(job));
}

QCoro::Task<> NotesDb::updateProject(QString uuid, ProjectUpdate changes)
{
    const std::optional<QVariant> parent = _parentColumn(changes);
    // Only a real new parent is checked. Moving to the top level can neither form a loop nor make
    // the branch deeper.
    if (parent && !parent->isNull()) {
        const QString newParent = parent->toString();
        if (newParent == uuid)
            throw _ownChild();
        const QList<Project> all = co_await listProjects(true);
        if (const std::optional<InvalidArgumentError> refusal = _refusedMove(all, uuid, newParent))
            throw *refusal;
    }
    const Stamp mark = stamp();
    const QVariantMap values = _updateValues(changes, parent, mark);
    auto job = [uuid, values](SqliteConnection &db) { _updateProject(db, uuid, values); };
    co_await run(std::move(job));
}

QCoro::Task<> NotesDb::deleteProject(QString uuid)
{
    // The family is read in a job of its own because the number of stamps depends on the number of
    // children, and the stamps are taken here, outside the database job.
    auto read = [uuid](SqliteConnection &db) { return _familyOf(db, uuid); };
    const Family family = co_await run(std::move(read));
    QList<Stamp> childStamps;
    // With two children three stamps are taken: one for each child in list order, then one for the
    // Space.
    for (qsizetype i = 0; i < family.children.size(); ++i)
        childStamps.append(stamp());
    const Stamp mark = stamp();
    auto job = [uuid, family, childStamps, mark](SqliteConnection &db) {
        _trashProject(db, uuid, family, childStamps, mark);
    };
    co_await run(std::move(job));
}
