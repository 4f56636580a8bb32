#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"

#include <QList>
#include <QString>
#include <optional>

// The kinds the trash can be narrowed to.
enum class TrashFilter { All, Spaces, Memo, Doc, Mindmap };

// One chip of the trash: what it narrows to, its label and how many loaded
// items it stands for.
struct TrashFilterEntry {
    TrashFilter filter = TrashFilter::All;
    QString label;
    int count = 0;

    bool operator==(const TrashFilterEntry &) const = default;
};

// The texts and narrowing rules of the trash page. Times are milliseconds
// since 1970; a deletion time that is missing or not positive marks no item
// of the trash.
class TrashRules {
public:
    TrashRules() = delete;

    static constexpr int retentionDays = 30;
    static constexpr qint64 dayMs = 86'400'000;
    // Items with this many days left or fewer are drawn as urgent.
    static constexpr int urgentDays = 3;

    // Whole days left before the store purges the item, 0 … 30. Partial days
    // count as not yet passed; a deletion time ahead of now gives 30.
    static int remainDays(std::optional<qint64> deletedAt, qint64 nowMs);
    // "剩余 N 天"/"N days left", "即将清理"/"Expiring soon" for 1 or 0 days,
    // empty without a deletion time.
    static QString remainLabel(std::optional<qint64> deletedAt, qint64 nowMs);
    static bool isUrgent(std::optional<qint64> deletedAt, qint64 nowMs);
    // The deletion time in local time as "MM-DD HH:mm"; empty without one.
    static QString deletedDateLabel(std::optional<qint64> deletedAt);

    static QString kindLabel(NoteKind kind);
    // The title; else the first line of the trimmed text; else "(Empty note)".
    static QString noteTitle(const Note &note);
    // The excerpt (or text) with white space collapsed, less a leading copy
    // of the title; empty when nothing else is left.
    static QString noteSnippet(const Note &note);
    // The Space's name, or "(Untitled Space)".
    static QString projectName(const Project &project);

    // Selection keys: "p:" + Space uuid, "n:" + note uuid.
    static QString projectKey(const QString &uuid) { return QStringLiteral("p:") + uuid; }
    static QString noteKey(const QString &uuid) { return QStringLiteral("n:") + uuid; }

    // The chips for the loaded items: All first, then each kind present.
    // Empty when fewer than two kinds are present.
    static QList<TrashFilterEntry> availableFilters(const QList<Note> &notes, const QList<Project> &projects);
    // The Spaces and notes the list shows, in loaded order. query is matched
    // trimmed and without regard to case.
    static QList<Project> filteredProjects(const QList<Project> &projects, TrashFilter filter, const QString &query);
    static QList<Note> filteredNotes(const QList<Note> &notes, TrashFilter filter, const QString &query);
};
