/*
 * Turns deletion times, notes and Spaces into the labels and narrowed lists of the trash page. The
 * current time comes in as nowMs, so the time rules depend on their arguments alone. remainDays()
 * is the base of both the label and the urgent mark, and noteTitle() is the base of the snippet,
 * so a change to either shows in two places. The filter functions return new lists and leave the
 * loaded ones as they are.
 */
#include "app/ui/settings/trash_rules.h"

#include "app/common/ecma_regex.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/theme/l10n.h"

#include <QDateTime>
#include <cmath>

namespace {

bool inTrash(std::optional<qint64> deletedAt)
{
    return deletedAt && *deletedAt > 0;
}

QString twoDigits(int n)
{
    // Pads with a zero on the left: 7 gives "07", 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString lowered(const QString &query)
{
    return trimText(query).toLower();
}

bool containsQuery(const QString &field, const QString &q)
{
    // Lowers only the field; q must have gone through lowered() already, or a capital in it would
    // never match.
    return field.toLower().contains(q);
}

bool admits(TrashFilter filter, NoteKind kind)
{
    switch (filter) {
    case TrashFilter::All:
        return true;
    // No note is a Space, so this filter leaves the note list empty.
    case TrashFilter::Spaces:
        return false;
    case TrashFilter::Memo:
        return kind == NoteKind::Memo;
    case TrashFilter::Doc:
        return kind == NoteKind::Doc;
    case TrashFilter::Mindmap:
        return kind == NoteKind::Mindmap;
    }
    return false;
}

} // namespace

int TrashRules::remainDays(std::optional<qint64> deletedAt, qint64 nowMs)
{
    // Without a deletion time the full 30 days count, so isUrgent() is false for such an item.
    if (!inTrash(deletedAt))
        return retentionDays;
    // Deleted 1.5 days ago: 1 day has passed, 29 are left. Deleted half a day ahead of now: floor
    // gives -1, so 31, which the clamp brings down to 30.
    const double days = std::floor(double(nowMs - *deletedAt) / double(dayMs));
    // Clamped while still a double, so a very old deletion time is 0 before the conversion and
    // can't overflow int.
    return int(std::clamp(double(retentionDays) - days, 0.0, double(retentionDays)));
}

QString TrashRules::remainLabel(std::optional<qint64> deletedAt, qint64 nowMs)
{
    if (!inTrash(deletedAt))
        return {};
    const int days = remainDays(deletedAt, nowMs);
    if (days <= 1)
        return trPair(QStringLiteral("即将清理"), QStringLiteral("Expiring soon"));
    return trPair(QStringLiteral("剩余 %1 天").arg(days), QStringLiteral("%1 days left").arg(days));
}

bool TrashRules::isUrgent(std::optional<qint64> deletedAt, qint64 nowMs)
{
    // 26 full days passed leave 4, not urgent; 27 leave 3, urgent.
    return remainDays(deletedAt, nowMs) <= urgentDays;
}

QString TrashRules::deletedDateLabel(std::optional<qint64> deletedAt)
{
    if (!inTrash(deletedAt))
        return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*deletedAt, Qt::LocalTime);
    return twoDigits(local.date().month()) + u'-' + twoDigits(local.date().day()) + u' ' +
           twoDigits(local.time().hour()) + u':' + twoDigits(local.time().minute());
}

QString TrashRules::kindLabel(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Memo:
        return L10n::shining();
    case NoteKind::Doc:
        return L10n::article();
    case NoteKind::Mindmap:
        return L10n::mindMap();
    }
    return L10n::shining();
}

QString TrashRules::noteTitle(const Note &note)
{
    if (!note.title.isEmpty())
        return note.title;
    const QString text = trimText(note.text);
    // The trim comes first, so blank lines at the start of the text don't give an empty title.
    if (!text.isEmpty())
        return text.section(QLatin1Char('\n'), 0, 0);
    return trPair(QStringLiteral("（空笔记）"), QStringLiteral("(Empty note)"));
}

QString TrashRules::noteSnippet(const Note &note)
{
    // Static, so the pattern is built once and not for each row.
    static const EcmaRegex spaces(QStringLiteral("\\s+"));
    const QString source = note.excerpt.isEmpty() ? note.text : note.excerpt;
    const QString collapsed =
        trimText(spaces.replaceAll(source, [](const QRegularExpressionMatch &) { return QStringLiteral(" "); }));
    if (collapsed.isEmpty())
        return {};
    const QString title = noteTitle(note);
    if (collapsed == title)
        return {};
    // Title "Plan" and text "Plan\nbuy milk" collapse to "Plan buy milk" and leave "buy milk". For
    // a note without a title noteTitle() gives the first line, so the snippet goes on after it.
    if (collapsed.startsWith(title))
        return trimText(collapsed.mid(title.size()));
    return collapsed;
}

QString TrashRules::projectName(const Project &project)
{
    if (!project.name.isEmpty())
        return project.name;
    return trPair(QStringLiteral("（未命名空间）"), QStringLiteral("(Untitled Space)"));
}

QList<TrashFilterEntry> TrashRules::availableFilters(const QList<Note> &notes, const QList<Project> &projects)
{
    int memos = 0;
    int docs = 0;
    int mindMaps = 0;
    for (const Note &note : notes) {
        switch (note.kind) {
        case NoteKind::Memo:
            ++memos;
            break;
        case NoteKind::Doc:
            ++docs;
            break;
        case NoteKind::Mindmap:
            ++mindMaps;
            break;
        }
    }
    QList<TrashFilterEntry> entries;
    if (!projects.isEmpty())
        entries.append({TrashFilter::Spaces, L10n::spaces(), int(projects.size())});
    if (memos > 0)
        entries.append({TrashFilter::Memo, L10n::shining(), memos});
    if (docs > 0)
        entries.append({TrashFilter::Doc, L10n::articles(), docs});
    if (mindMaps > 0)
        entries.append({TrashFilter::Mindmap, L10n::mindMaps(), mindMaps});
    // Counts kinds, not items: five memos alone give one entry and so no chips, one memo and one
    // Space give three with All.
    if (entries.size() < 2)
        return {};
    entries.prepend({TrashFilter::All, L10n::all(), int(projects.size() + notes.size())});
    return entries;
}

QList<Project> TrashRules::filteredProjects(const QList<Project> &projects, TrashFilter filter, const QString &query)
{
    // A filter for one kind of note leaves no Spaces, whatever the query.
    if (filter != TrashFilter::All && filter != TrashFilter::Spaces)
        return {};
    const QString q = lowered(query);
    if (q.isEmpty())
        return projects;
    QList<Project> out;
    for (const Project &project : projects) {
        if (containsQuery(project.name, q) || containsQuery(project.brief, q))
            out.append(project);
    }
    return out;
}

QList<Note> TrashRules::filteredNotes(const QList<Note> &notes, TrashFilter filter, const QString &query)
{
    const QString q = lowered(query);
    QList<Note> out;
    for (const Note &note : notes) {
        if (!admits(filter, note.kind))
            continue;
        // Each field is searched by itself, so a query that begins in the title and ends in the
        // text finds nothing. An empty query lets the note through.
        if (!q.isEmpty() && !containsQuery(note.title, q) && !containsQuery(note.text, q) &&
            !containsQuery(note.excerpt, q))
            continue;
        out.append(note);
    }
    return out;
}
