/*
 * Shows a note list of full length to a Qt view while holding only some pages of it in memory.
 * setList chooses between a reset, a reload that keeps the rows in place, and a mere change of
 * count or context. fetchRows then starts _readPage for pages that are absent or stale and evicts
 * distant ones. A read remembers the generation it began under, and setList raises that number
 * with a new list or a reload, so late results are dropped. Row infos are built from a page's
 * notes and the shared context when first needed.
 */
#include "app/ui/home/note_list_model.h"

#include "app/common/log_categories.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "app/ui/widgets/screen_guard.h"

#include <QDateTime>
#include <algorithm>

NoteMimeData::NoteMimeData(Note note)
    : m_note(std::move(note))
{
    // Reads m_note, because the parameter has been moved from by now.
    SidebarArticlesDrop::setNoteUuid(this, m_note.uuid);
}

std::optional<Note> NoteMimeData::noteOf(const QMimeData *mime)
{
    // The cast recognises the object's own type, so only a drag begun in this process matches; a
    // null mime gives none as well.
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

void NoteListModel::setList(NotesDb *db, const NoteListOptions &options, int count, const QList<Note> &firstRows,
                            quint64 listRead, const NoteRowContext &context)
{
    const bool sameList = db == m_db && options == m_options;
    // A new count found by a new read means rows may have shifted anywhere, so everything is
    // reset. Under the same listRead a new count only moves the end: 60 growing to 131 goes
    // through _setCount and adds rows 60 to 130.
    if (!sameList || (count != m_count && listRead != m_listRead)) {
        beginResetModel();
        m_db = db;
        m_options = options;
        // Must be set before _putFirstRows, which compares the rows with m_count to tell whether a
        // short page ends the list.
        m_count = std::max(0, count);
        m_listRead = listRead;
        m_context = context;
        m_pages.clear();
        m_reading.clear();
        ++m_generation;
        _putFirstRows(firstRows);
        endResetModel();
        return;
    }
    if (listRead == m_listRead) {
        _setCount(count);
        _setContext(context);
        return;
    }
    // Read again: what is in memory may be out of date. Reads still under
    // way started before the reload and are dropped when they arrive.
    m_listRead = listRead;
    m_context = context;
    // A dropped read returns without taking its page out of m_reading, so the set is emptied here;
    // otherwise fetchRows would go on skipping those pages.
    m_reading.clear();
    ++m_generation;
    for (auto &[number, page] : m_pages)
        page.stale = true;
    // Comes after the marking, so that the pages covered by firstRows end up fresh and are not
    // read a second time.
    _putFirstRows(firstRows);
    _dropInfos();
    if (m_count > 0)
        Q_EMIT dataChanged(index(0), index(m_count - 1));
}

void NoteListModel::clear()
{
    // The null db makes fetchRows return at once, so nothing is read until the next setList.
    setList(nullptr, {}, 0, {}, 0, {});
}

void NoteListModel::_setCount(int count)
{
    // The rows above stay, and with them the view's place in the list.
    count = std::max(0, count);
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        // Pages are not trimmed to the new count; _pageOf, rowOf and spansInMemory check against
        // m_count themselves.
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

void NoteListModel::_putFirstRows(const QList<Note> &rows)
{
    // Whole pages, and a last short one only when it ends the list.
    for (int page = 0; page * pageRows < rows.size(); ++page) {
        const int first = page * pageRows;
        const int size = std::min<int>(pageRows, int(rows.size()) - first);
        // A stored page counts as completely read. With 100 rows of 500, page 1 would hold 40
        // notes and its other 20 rows would never be fetched, so it is left out; with 100 rows of
        // 100 it is kept.
        if (size < pageRows && first + size < m_count)
            break;
        Page &slot = m_pages[page];
        slot.notes = rows.mid(first, size);
        // infos always has one entry per note, because infoAt uses the same offset for both.
        slot.infos.assign(size_t(size), std::nullopt);
        slot.stale = false;
    }
}

void NoteListModel::_setContext(const NoteRowContext &context)
{
    // nowMs counts only by its local day, since a row's date text changes form at midnight and not
    // with every reload.
    const bool textsChange = context.activeProject != m_context.activeProject ||
                             context.projectNames != m_context.projectNames ||
                             _localDate(context.nowMs) != _localDate(m_context.nowMs);
    const std::optional<QString> before = m_context.selectedUuid;
    m_context = context;
    if (textsChange) {
        _dropInfos();
        if (m_count > 0)
            Q_EMIT dataChanged(index(0), index(m_count - 1));
        return;
    }
    if (before == context.selectedUuid)
        return;
    // Only the rows losing and gaining the selection are touched. One that is not in memory is
    // skipped and gets the right state when infoAt builds its info from m_context.
    for (const std::optional<QString> &uuid : {before, context.selectedUuid}) {
        const int row = uuid ? rowOf(*uuid) : -1;
        if (row < 0)
            continue;
        const Page &page = *_pageOf(row);
        if (std::optional<NoteRowInfo> &info = page.infos[size_t(row % pageRows)])
            info->selected = uuid == context.selectedUuid;
        Q_EMIT dataChanged(index(row), index(row));
    }
}

void NoteListModel::_dropInfos()
{
    for (auto &[number, page] : m_pages)
        page.infos.assign(size_t(page.notes.size()), std::nullopt);
}

void NoteListModel::refreshTexts()
{
    _dropInfos();
    if (m_count > 0)
        Q_EMIT dataChanged(index(0), index(m_count - 1));
}

void NoteListModel::fetchRows(int first, int last)
{
    if (!m_db || m_count == 0)
        return;
    const int lastPage = (m_count - 1) / pageRows;
    // With 500 rows and rows 130 to 150 asked for, both lie on page 2, so pages 1 to 3 are wanted
    // and those after page 5 are dropped below.
    const int from = std::max(0, std::clamp(first, 0, m_count - 1) / pageRows - 1);
    const int to = std::min(lastPage, std::clamp(last, 0, m_count - 1) / pageRows + 1);
    for (int page = from; page <= to; ++page) {
        const auto found = m_pages.find(page);
        if ((found == m_pages.end() || found->second.stale) && !m_reading.contains(page))
            _readPage(page);
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it->first < from - keptPagesAround || it->first > to + keptPagesAround)
            it = m_pages.erase(it);
        else
            ++it;
    }
}

// Runs at once up to co_await, so the page is already in m_reading when fetchRows goes on.
QCoro::Task<> NoteListModel::_readPage(int page)
{
    ScreenGuard guard(this);
    const quint64 generation = m_generation;
    m_reading.insert(page);
    // Works on a copy, because setList compares m_options with the incoming options to recognise
    // the same list.
    NoteListOptions options = m_options;
    options.offset = page * pageRows;
    options.limit = pageRows;
    QList<Note> notes;
    try {
        notes = co_await m_db->list(options);
    } catch (const std::exception &error) {
        // The rows stay empty; the page counts as being read until the next
        // list, so that a failing store is not asked again at every paint.
        qCWarning(lcUi) << "reading rows of the note list failed:" << error.what();
        co_return;
    }
    // The model may have been destroyed during the wait, so members are reached only through self
    // from here on.
    NoteListModel *self = guard.get();
    if (!self || generation != self->m_generation)
        co_return;
    // Done only for the current generation: an outdated read would otherwise remove the mark of a
    // newer read of the same page.
    self->m_reading.remove(page);
    Page &slot = self->m_pages[page];
    slot.notes = std::move(notes);
    slot.infos.assign(size_t(slot.notes.size()), std::nullopt);
    slot.stale = false;
    const int first = page * pageRows;
    // Page 2 with 20 notes in a list of 130 rows reports rows 120 to 129; an empty page reports
    // none.
    const int last = std::min<int>(self->m_count, first + int(slot.notes.size())) - 1;
    if (last < first)
        co_return;
    Q_EMIT self->dataChanged(self->index(first), self->index(last));
}

// Null for a row outside the list, on an absent page or past the end of a short one. Stale pages
// still count, so old rows stay visible during a reload.
const NoteListModel::Page *NoteListModel::_pageOf(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const auto found = m_pages.find(row / pageRows);
    if (found == m_pages.end() || row % pageRows >= found->second.notes.size())
        return nullptr;
    return &found->second;
}

bool NoteListModel::isRead(int row) const
{
    return _pageOf(row) != nullptr;
}

// The reference lasts only as long as the page does, so do not hold it across fetchRows, setList
// or a finished read.
const Note &NoteListModel::noteAt(int row) const
{
    return _pageOf(row)->notes.at(row % pageRows);
}

const NoteRowInfo &NoteListModel::infoAt(int row) const
{
    const Page &page = *_pageOf(row);
    std::optional<NoteRowInfo> &info = page.infos[size_t(row % pageRows)];
    // Fills the cache from a const method, which is why infos is mutable.
    if (!info)
        info = NoteListRules::rowInfo(page.notes.at(row % pageRows), m_context);
    return *info;
}

bool NoteListModel::hasProjectLine(int row) const
{
    const Page &page = *_pageOf(row);
    if (const std::optional<NoteRowInfo> &info = page.infos[size_t(row % pageRows)])
        return !info->projectName.isEmpty();
    // Works out the name alone and leaves the cache empty.
    return !NoteListRules::projectName(page.notes.at(row % pageRows), m_context).isEmpty();
}

// Searches pages in memory only, so -1 does not mean that the note is missing from the list.
int NoteListModel::rowOf(const QString &uuid) const
{
    for (const auto &[number, page] : m_pages) {
        for (qsizetype i = 0; i < page.notes.size(); ++i) {
            if (page.notes[i].uuid == uuid && number * pageRows + i < m_count)
                return number * pageRows + int(i);
        }
    }
    return -1;
}

int NoteListModel::rowsInMemory() const
{
    int rows = 0;
    for (const auto &[number, page] : m_pages)
        rows += int(page.notes.size());
    return rows;
}

std::vector<std::pair<int, int>> NoteListModel::spansInMemory() const
{
    std::vector<std::pair<int, int>> spans;
    for (const auto &[number, page] : m_pages) {
        const int first = number * pageRows;
        const int last = std::min<int>(m_count, first + int(page.notes.size())) - 1;
        if (last < first)
            continue;
        // The map is ordered by page, so neighbours meet here: full pages 0, 1 and 3 give 0 to 119
        // and 180 to 239.
        if (!spans.empty() && spans.back().second + 1 == first)
            spans.back().second = last;
        else
            spans.emplace_back(first, last);
    }
    return spans;
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !isRead(index.row()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return infoAt(index.row()).title;
    return {};
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // An unread row has no known kind yet and cannot be dragged until its page arrives.
    if (isRead(index.row()) && noteAt(index.row()).kind == NoteKind::Doc)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList NoteListModel::mimeTypes() const
{
    return {SidebarArticlesDrop::mimeType};
}

QMimeData *NoteListModel::mimeData(const QModelIndexList &indexes) const
{
    // A drag carries one note, the first document among the indexes; the caller owns the result,
    // and null means there is nothing to drag.
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && isRead(index.row()) && noteAt(index.row()).kind == NoteKind::Doc)
            return new NoteMimeData(noteAt(index.row()));
    }
    return nullptr;
}
