/*
 * Keeps the choice as a set of paths beside the scanned entries, and derives counts, texts and
 * results from the two on each call. The chosen paths are always those of entries that are present
 * and not linked, which toggle, toggleAll and setEntries together maintain and the comparisons of
 * sizes rely on.
 */
#include "app/ui/shell/link_docs_selection.h"

#include "app/common/tr.h"

LinkDocsSelection::LinkDocsSelection(QSet<QString> linkedPaths)
    : m_linked(std::move(linkedPaths))
{
}

void LinkDocsSelection::setEntries(QList<LocalMdEntry> entries)
{
    m_entries = std::move(entries);
    // Old paths may be missing from the new entries and would distort the counts.
    m_selected.clear();
}

QList<LocalMdEntry> LinkDocsSelection::available() const
{
    QList<LocalMdEntry> open;
    for (const LocalMdEntry &entry : m_entries) {
        if (!isLinked(entry))
            open.append(entry);
    }
    return open;
}

void LinkDocsSelection::toggle(const QString &path)
{
    // A successful removal means the path was chosen, so the search below is needed just for
    // adding.
    if (m_selected.remove(path))
        return;
    for (const LocalMdEntry &entry : m_entries) {
        if (entry.path == path && !isLinked(entry)) {
            m_selected.insert(path);
            return;
        }
    }
}

void LinkDocsSelection::toggleAll()
{
    const QList<LocalMdEntry> open = available();
    // Comparing sizes is enough because the choice is a subset of the available entries, given
    // distinct paths.
    if (m_selected.size() == open.size()) {
        m_selected.clear();
        return;
    }
    m_selected.clear();
    for (const LocalMdEntry &entry : open)
        m_selected.insert(entry.path);
}

std::optional<QString> LinkDocsSelection::toggleAllText() const
{
    const qsizetype open = available().size();
    if (open == 0)
        return std::nullopt;
    if (m_selected.size() == open)
        return trPair(QStringLiteral("取消全选"), QStringLiteral("Deselect All"));
    return trPair(QStringLiteral("全选"), QStringLiteral("Select All"));
}

QString LinkDocsSelection::linkButtonText() const
{
    const QString label = trPair(QStringLiteral("关联所选"), QStringLiteral("Link Selected"));
    if (m_selected.isEmpty())
        return label;
    return label + QStringLiteral(" (") + QString::number(m_selected.size()) + QLatin1Char(')');
}

QList<LocalMdEntry> LinkDocsSelection::chosen() const
{
    QList<LocalMdEntry> picked;
    for (const LocalMdEntry &entry : m_entries) {
        if (m_selected.contains(entry.path))
            picked.append(entry);
    }
    return picked;
}

QString LinkDocsSelection::sizeText(qint64 bytes)
{
    // 1023 gives "1023 B" and 1536 gives "1.5 KB"; there is no larger unit, so 1048576 gives
    // "1024.0 KB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}
