#pragma once

#include "app/common/clock.h"
#include "app/data/notes/note.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class DesktopHomeState;
class QWidget;

// What the note list does to the home state: search, pin, delete, and
// bringing a given note into view. Every async step checks afterwards that
// the screen is still there (this object and the state alive, see
// ScreenGuard) and stops silently when it is not. Database failures are not caught: the operation
// stops and nothing is shown.
class NoteListActions : public QObject {
    Q_OBJECT
public:
    // How long the search waits after the last keystroke.
    static constexpr qint64 searchDebounceMs = 220;

    // dialogParent: where confirmations open (may be null).
    NoteListActions(DesktopHomeState &state, QWidget *dialogParent, QObject *parent = nullptr);
    ~NoteListActions() override;

    // Every change of the search field: after searchDebounceMs without
    // another change the trimmed text becomes the query (blank: none) and
    // the lists reload keeping the selection. Timers come from
    // Clock::instance().
    void search(const QString &text);

    // Flips the pin, then reloads keeping the selection.
    QCoro::Task<> togglePin(Note note);
    // Asks first; on yes moves the note to the trash. Deleting the selected
    // note selects the first row afterwards; otherwise the selection stays.
    QCoro::Task<> deleteNote(Note note);
    // Shows the note with that uuid: kind, Space and scene cleared, the query
    // kept; the note is opened even when the query hides its row. A missing
    // or trashed note only toasts "原笔记已不存在".
    QCoro::Task<> openNoteByUuid(QString uuid);
    // Shows note with every list filter and the search cleared (the scene
    // stays), reloading without keeping the selection.
    QCoro::Task<> select(Note note);

    // The Space top bar's folder actions.
    void copyWorkspacePath(const QString &path);
    void openWorkspaceFolder(const QString &path);

    // The home screen is still there; coroutines watch it through a
    // ScreenGuard.
    bool isShown() const;

Q_SIGNALS:
    // The search was reset from outside the field; the field empties itself.
    void searchCleared();

private:
    // After a reload: the visible note with uuid, else fallback.
    void _selectVisibleOr(const Note &fallback);

    QPointer<DesktopHomeState> m_state;
    QPointer<QWidget> m_dialogParent;
    std::unique_ptr<OneShotTimer> m_searchTimer;
};
