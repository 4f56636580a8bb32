#pragma once

#include "app/data/notes/note.h"
#include "app/data/store/notes_db.h"
#include "app/ui/home/note_list_rules.h"

#include <QAbstractListModel>
#include <QMimeData>
#include <QSet>
#include <map>
#include <qcoro/qcorotask.h>
#include <optional>
#include <utility>
#include <vector>

// The payload of a document dragged out of the note list: the note itself.
// Drops inside the application read note(); the note's uuid also travels
// under SidebarArticlesDrop::mimeType for drop targets that only need it.
class NoteMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit NoteMimeData(Note note);
    const Note &note() const { return m_note; }

    // The note a drag carries, or none for any other data.
    static std::optional<Note> noteOf(const QMimeData *mime);

private:
    Note m_note;
};

// The note list's rows, read from the store a page at a time: the model
// holds the pages around the rows the view asked for (fetchRows) and drops
// the others, so a long library costs what is shown plus a margin. A row
// whose page is being read has no note yet (isRead); the view paints it
// empty until the page arrives (dataChanged of its rows). A row's NoteRowInfo
// is worked out when first asked for.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int pageRows = 60;
    // Pages kept on each side of the ones the view last asked for.
    static constexpr int keptPagesAround = 2;

    using QAbstractListModel::QAbstractListModel;

    // Shows the list that db reads with options: count notes, the first of
    // them firstRows, all as the reload numbered listRead read them. The same
    // list (db, options and count) keeps its rows, so the view keeps its
    // place: pages read before a newer listRead are read again when asked
    // for, showing what they held until then; the same listRead changes only
    // the rows' context (the selection) and their number, at the end (the
    // list's count, read after its first rows).
    void setList(NotesDb *db, const NoteListOptions &options, int count, const QList<Note> &firstRows, quint64 listRead,
                 const NoteRowContext &context);
    // No rows.
    void clear();
    // Recomputes every row's texts (after a change of language).
    void refreshTexts();

    // Reads the pages of rows first..last and one page on each side that are
    // not in memory or were read before the last reload; drops the pages more
    // than keptPagesAround beyond them.
    void fetchRows(int first, int last);
    // Whether the row's note is in memory; the next three need it.
    bool isRead(int row) const;
    const Note &noteAt(int row) const;
    const NoteRowInfo &infoAt(int row) const;
    // Whether the row shows its Space line; cheaper than infoAt for rows
    // that are only laid out.
    bool hasProjectLine(int row) const;
    // The row of uuid among the rows in memory, or -1.
    int rowOf(const QString &uuid) const;
    // How many notes are in memory.
    int rowsInMemory() const;
    // The rows in memory as spans of first and last row, top to bottom.
    std::vector<std::pair<int, int>> spansInMemory() const;
    // Whether any page is being read.
    bool isReading() const { return !m_reading.isEmpty(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
    struct Page {
        QList<Note> notes;
        mutable std::vector<std::optional<NoteRowInfo>> infos;
        bool stale = false; // read before the last reload
    };

    const Page *_pageOf(int row) const;
    void _setCount(int count);
    void _putFirstRows(const QList<Note> &rows);
    void _setContext(const NoteRowContext &context);
    void _dropInfos();
    QCoro::Task<> _readPage(int page);

    NotesDb *m_db = nullptr;
    NoteListOptions m_options;
    int m_count = 0;
    quint64 m_listRead = 0;
    NoteRowContext m_context;
    std::map<int, Page> m_pages;
    QSet<int> m_reading;
    // Grows with every new list or reload: reads begun before are dropped.
    quint64 m_generation = 0;
};
