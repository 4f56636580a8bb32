/*
 * Turns a row of the projects table into a Project and maps its status to and from the stored
 * name; a column missing from the row reads the same as NULL.
 */
#include "app/data/notes/project.h"

namespace {

QString _text(const QVariantMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QString projectStatusName(ProjectStatus status)
{
    return status == ProjectStatus::Archived ? QStringLiteral("archived") : QStringLiteral("active");
}

ProjectStatus projectStatusFromName(const QString &name)
{
    return name == u"archived" ? ProjectStatus::Archived : ProjectStatus::Active;
}

Project Project::fromRow(const QVariantMap &row, int noteCount)
{
    Project project;
    project.uuid = _text(row, QStringLiteral("uuid"));
    project.name = _text(row, QStringLiteral("name"));
    project.parentUuid = _text(row, QStringLiteral("parent_uuid"));
    project.brief = _text(row, QStringLiteral("brief"));
    project.status = projectStatusFromName(_text(row, QStringLiteral("status")));
    project.mainDocUuid = _text(row, QStringLiteral("main_doc_uuid"));
    project.workspacePath = _text(row, QStringLiteral("workspace_path"));
    project.createdAt = row.value(QStringLiteral("created_at")).toLongLong();
    project.updatedAt = row.value(QStringLiteral("updated_at")).toLongLong();
    // NULL is tested before the conversion because toLongLong() would turn it into 0, which has a
    // meaning of its own: NULL leaves deletedAt unset for a live Space, while a stored 0 means
    // purged.
    if (const QVariant deleted = row.value(QStringLiteral("deleted_at")); !deleted.isNull())
        project.deletedAt = deleted.toLongLong();
    project.noteCount = noteCount;
    return project;
}
