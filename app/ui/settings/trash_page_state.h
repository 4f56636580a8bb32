#pragma once

#include "app/ui/settings/trash_rules.h"

#include <QList>
#include <QString>
#include <optional>

// What the trash page shows: the loaded items, the search text, the chosen
// chip and the selected item, kept consistent with each other. Every change
// re-checks the selection: it stays while its item is shown, else moves to
// the first shown Space, else to the first shown note, else to nothing.
//
// A load that leaves no item of the chosen kind falls back to All, so a
// filter never hides what is left behind a chip that is no longer there.
class TrashPageState {
public:
    enum class Screen { Loading, LoadFailed, Empty, Lists };

    Screen screen() const;

    // The result of a load: the lists replace the old ones.
    void applyLoad(QList<Note> notes, QList<Project> projects);
    // A load failed. Before the first load succeeded the page shows why;
    // later the lists on screen stay.
    void applyLoadFailure(QString message);
    const QString &loadError() const { return m_loadError; }

    void setQuery(const QString &query);
    void setFilter(TrashFilter filter);

    const QList<Note> &notes() const { return m_notes; }
    const QList<Project> &projects() const { return m_projects; }
    const QString &query() const { return m_query; }
    TrashFilter filter() const { return m_filter; }
    const std::optional<QString> &selectedKey() const { return m_selectedKey; }
    void select(const QString &key);

    // Every loaded item, whatever the filter and search.
    int totalCount() const { return int(m_notes.size() + m_projects.size()); }
    QList<TrashFilterEntry> availableFilters() const;
    QList<Project> shownProjects() const;
    QList<Note> shownNotes() const;
    std::optional<Project> selectedProject() const;
    std::optional<Note> selectedNote() const;

private:
    void syncSelection();

    QList<Note> m_notes;
    QList<Project> m_projects;
    bool m_loaded = false;
    QString m_loadError;
    QString m_query;
    TrashFilter m_filter = TrashFilter::All;
    std::optional<QString> m_selectedKey;
};
