#pragma once

#include "app/data/workspace/local_doc_linker.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

// The link dialog's list without its widgets: the files a scan found, which
// of them are linked already (shown, never choosable) and which the user
// chose. Texts follow the interface language at the moment of the call.
class LinkDocsSelection {
public:
    explicit LinkDocsSelection(QSet<QString> linkedPaths = {});

    // The scan's entries; the choice starts empty.
    void setEntries(QList<LocalMdEntry> entries);
    const QList<LocalMdEntry> &entries() const { return m_entries; }
    bool isLinked(const LocalMdEntry &entry) const { return m_linked.contains(entry.path); }
    // The entries not linked yet, in entry order.
    QList<LocalMdEntry> available() const;

    bool isSelected(const QString &path) const { return m_selected.contains(path); }
    int selectedCount() const { return int(m_selected.size()); }
    // Adds or removes an available entry's path; a linked or unknown path
    // changes nothing.
    void toggle(const QString &path);
    // Everything available chosen already: clears the choice; else chooses
    // every available entry.
    void toggleAll();

    // The header button: none without available entries, else "Deselect
    // All" when everything available is chosen, else "Select All".
    std::optional<QString> toggleAllText() const;
    // "Link Selected (n)", or "Link Selected" with nothing chosen.
    QString linkButtonText() const;
    // The chosen entries in entry order.
    QList<LocalMdEntry> chosen() const;

    // Below 1024 bytes "n B", else the size in KB with one decimal.
    static QString sizeText(qint64 bytes);

private:
    QList<LocalMdEntry> m_entries;
    QSet<QString> m_linked;
    QSet<QString> m_selected;
};
