#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>

// A Space's state, stored by name.
enum class ProjectStatus { Active, Archived };

// "active", "archived"
QString projectStatusName(ProjectStatus status);
// archived for "archived"; active for any other text.
ProjectStatus projectStatusFromName(const QString &name);

// One row of table projects: a Space that groups notes. Spaces nest at most
// three levels deep through parentUuid. Text columns left empty (NULL) read
// as empty strings; times are milliseconds since 1970.
struct Project {
    QString uuid{};
    QString name{};
    QString parentUuid{}; // empty for a top-level Space
    QString brief{};
    ProjectStatus status = ProjectStatus::Active;
    QString mainDocUuid{};   // the Space's main document, or empty
    QString workspacePath{}; // absolute folder of linked Markdown files, or empty
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> deletedAt{}; // none = live, > 0 = in the trash, 0 = purged
    int noteCount = 0;                 // live documents in the Space, when the reader counted them

    // The Space of a projects row (column name -> value; SQL NULL is a null
    // QVariant) with noteCount as given.
    static Project fromRow(const QVariantMap &row, int noteCount = 0);

    friend bool operator==(const Project &, const Project &) = default;
};
