/*
 * Keeps the loaded items, filter, query and selection as plain data and works out everything else
 * on demand. The narrowed lists are computed afresh by TrashRules at each read, so they can't go
 * stale. A load, a new query and a new filter all end in syncSelection(), which has to run after
 * the other fields are set. The selection is a prefixed key, not an item, so it survives a reload
 * that brings new copies with the same uuids.
 */
#include "app/ui/settings/trash_page_state.h"

#include <algorithm>

TrashPageState::Screen TrashPageState::screen() const
{
    // An empty error text reads as still loading, so a failure leaves Loading only if its message
    // is not empty.
    if (!m_loaded)
        return m_loadError.isEmpty() ? Screen::Loading : Screen::LoadFailed;
    // Counts the loaded items, not the narrowed ones: a search without hits still shows Lists.
    return totalCount() == 0 ? Screen::Empty : Screen::Lists;
}

void TrashPageState::applyLoad(QList<Note> notes, QList<Project> projects)
{
    m_notes = std::move(notes);
    m_projects = std::move(projects);
    m_loaded = true;
    m_loadError.clear();
    // With fewer than two kinds there are no chips at all, so Memo falls back to All even when
    // only memos are left.
    if (m_filter != TrashFilter::All) {
        const QList<TrashFilterEntry> chips = availableFilters();
        if (std::none_of(chips.begin(), chips.end(),
                         [this](const TrashFilterEntry &e) { return e.filter == m_filter; }))
            m_filter = TrashFilter::All;
    }
    syncSelection();
}

void TrashPageState::applyLoadFailure(QString message)
{
    if (!m_loaded)
        m_loadError = std::move(message);
}

void TrashPageState::setQuery(const QString &query)
{
    m_query = query;
    syncSelection();
}

void TrashPageState::setFilter(TrashFilter filter)
{
    m_filter = filter;
    syncSelection();
}

void TrashPageState::select(const QString &key)
{
    // Taken as given; a key whose item is not shown stays until the next syncSelection().
    m_selectedKey = key;
}

QList<TrashFilterEntry> TrashPageState::availableFilters() const
{
    return TrashRules::availableFilters(m_notes, m_projects);
}

QList<Project> TrashPageState::shownProjects() const
{
    return TrashRules::filteredProjects(m_projects, m_filter, m_query);
}

QList<Note> TrashPageState::shownNotes() const
{
    return TrashRules::filteredNotes(m_notes, m_filter, m_query);
}

std::optional<Project> TrashPageState::selectedProject() const
{
    if (!m_selectedKey || !m_selectedKey->startsWith(QStringLiteral("p:")))
        return std::nullopt;
    // Cuts the two characters of "p:". The search covers all loaded Spaces, including those the
    // filter hides.
    const QString uuid = m_selectedKey->mid(2);
    for (const Project &project : m_projects) {
        if (project.uuid == uuid)
            return project;
    }
    return std::nullopt;
}

std::optional<Note> TrashPageState::selectedNote() const
{
    if (!m_selectedKey || !m_selectedKey->startsWith(QStringLiteral("n:")))
        return std::nullopt;
    const QString uuid = m_selectedKey->mid(2);
    for (const Note &note : m_notes) {
        if (note.uuid == uuid)
            return note;
    }
    return std::nullopt;
}

void TrashPageState::syncSelection()
{
    const QList<Project> projects = shownProjects();
    const QList<Note> notes = shownNotes();
    if (m_selectedKey) {
        const QString &key = *m_selectedKey;
        const bool shown = std::any_of(projects.begin(), projects.end(),
                                       [&key](const Project &p) { return TrashRules::projectKey(p.uuid) == key; }) ||
                           std::any_of(notes.begin(), notes.end(),
                                       [&key](const Note &n) { return TrashRules::noteKey(n.uuid) == key; });
        if (shown)
            return;
    }
    if (!projects.isEmpty())
        m_selectedKey = TrashRules::projectKey(projects.first().uuid);
    else if (!notes.isEmpty())
        m_selectedKey = TrashRules::noteKey(notes.first().uuid);
    else
        m_selectedKey.reset();
}
