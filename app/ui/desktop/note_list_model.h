#pragma once

#include "app/data/note.h"
#include "app/ui/desktop/note_list_rules.h"

#include <QAbstractListModel>
#include <QMimeData>
#include <optional>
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

// The visible notes as list rows. A row's NoteRowInfo is worked out when
// first asked for, so a long list costs little until it is scrolled.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows notes. When the same notes (uuid and last change) come again in
    // the same order with the same Spaces on the same day, only the
    // selection is updated and the rows stay, so the view keeps its place.
    void setNotes(const QList<Note> &notes, const NoteRowContext &context);
    // Recomputes every row's texts (after a change of language).
    void refreshTexts();

    const Note &noteAt(int row) const { return m_notes.at(row); }
    const NoteRowInfo &infoAt(int row) const;
    // Whether the row shows its Space line; cheaper than infoAt for rows
    // that are only laid out.
    bool hasProjectLine(int row) const;
    // The row of uuid, or -1.
    int rowOf(const QString &uuid) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
    bool _sameRows(const QList<Note> &notes, const NoteRowContext &context) const;

    QList<Note> m_notes;
    NoteRowContext m_context;
    mutable std::vector<std::optional<NoteRowInfo>> m_infos;
};
