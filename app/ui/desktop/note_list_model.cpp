/*
 * Holds the notes behind the list and works out each row's texts on demand. The cache has one slot
 * per note, so both are replaced inside the same model reset. New notes either reset the model or,
 * when the rows are the same, slip in quietly with only the selection repainted. A dragged
 * document leaves as mime data that carries the whole note.
 */
#include "app/ui/desktop/note_list_model.h"

#include "app/ui/desktop/sidebar_articles_drop.h"

#include <QDateTime>

NoteMimeData::NoteMimeData(Note note)
    : m_note(std::move(note))
{
    // Reads the member because the parameter has been moved from.
    SidebarArticlesDrop::setNoteUuid(this, m_note.uuid);
}

// The cast succeeds only for the very object made in this process. Null or foreign data gives
// none.
std::optional<Note> NoteMimeData::noteOf(const QMimeData *mime)
{
    if (const auto *data = qobject_cast<const NoteMimeData *>(mime))
        return data->note();
    return std::nullopt;
}

namespace {

QDate _localDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
}

} // namespace

// Compares days rather than milliseconds, so 23:59 and 00:01 differ while two times on one day do
// not. The selection is left out because setNotes handles it without a reset.
bool NoteListModel::_sameRows(const QList<Note> &notes, const NoteRowContext &context) const
{
    if (notes.size() != m_notes.size() || context.activeProject != m_context.activeProject ||
        context.projectNames != m_context.projectNames || _localDate(context.nowMs) != _localDate(m_context.nowMs))
        return false;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes[i].uuid != m_notes[i].uuid || notes[i].updatedAt != m_notes[i].updatedAt)
            return false;
    }
    return true;
}

void NoteListModel::setNotes(const QList<Note> &notes, const NoteRowContext &context)
{
    if (!_sameRows(notes, context)) {
        beginResetModel();
        m_notes = notes;
        m_context = context;
        m_infos.assign(size_t(m_notes.size()), std::nullopt);
        endResetModel();
        return;
    }
    // Must be read before the context is overwritten.
    const std::optional<QString> before = m_context.selectedUuid;
    m_notes = notes; // the same rows, but the records may carry fresher fields
    m_context = context;
    if (before == context.selectedUuid)
        return;
    // The old row loses its highlight and the new one gains it. A uuid that is not in the list is
    // skipped.
    for (const std::optional<QString> &uuid : {before, context.selectedUuid}) {
        const int row = uuid ? rowOf(*uuid) : -1;
        if (row < 0)
            continue;
        // An empty slot needs no change, since it will be filled from the new context.
        if (m_infos[size_t(row)])
            m_infos[size_t(row)]->selected = uuid == context.selectedUuid;
        Q_EMIT dataChanged(index(row), index(row));
    }
}

void NoteListModel::refreshTexts()
{
    beginResetModel();
    m_infos.assign(size_t(m_notes.size()), std::nullopt);
    endResetModel();
}

// The row must be in range. The reference points into the cache and holds until the next reset.
const NoteRowInfo &NoteListModel::infoAt(int row) const
{
    std::optional<NoteRowInfo> &info = m_infos[size_t(row)];
    if (!info)
        info = NoteListRules::rowInfo(m_notes.at(row), m_context);
    return *info;
}

bool NoteListModel::hasProjectLine(int row) const
{
    // Uses the cached name if there is one; otherwise it looks up the name alone and leaves the
    // slot empty.
    if (const std::optional<NoteRowInfo> &info = m_infos[size_t(row)])
        return !info->projectName.isEmpty();
    return !NoteListRules::projectName(m_notes.at(row), m_context).isEmpty();
}

int NoteListModel::rowOf(const QString &uuid) const
{
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes[i].uuid == uuid)
            return int(i);
    }
    return -1;
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_notes.size())
        return {};
    // Only the title goes through roles; a delegate reads the rest from infoAt.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return infoAt(index.row()).title;
    return {};
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_notes.at(index.row()).kind == NoteKind::Doc)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList NoteListModel::mimeTypes() const
{
    return {SidebarArticlesDrop::mimeType};
}

QMimeData *NoteListModel::mimeData(const QModelIndexList &indexes) const
{
    for (const QModelIndex &index : indexes) {
        // One drag carries one note, the first document among the indexes. The caller owns the
        // result, and null starts no drag.
        if (index.isValid() && m_notes.at(index.row()).kind == NoteKind::Doc)
            return new NoteMimeData(m_notes.at(index.row()));
    }
    return nullptr;
}
