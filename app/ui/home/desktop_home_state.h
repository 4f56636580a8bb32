#pragma once

#include "app/common/result.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/home/home_status.h"
#include "app/ui/home/home_window_modes.h"
#include "app/ui/home/reload_generations.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// Everything the home screen shows, in three parts: the lists and what is
// chosen in them (lists()), the window modes (modes()) and the status shown
// beside them (status()). The panes read the parts and change them through
// this object; every change is announced once through changed(), which the
// DesktopHome widget answers by refreshing what it shows. Fullscreen never
// outlives the open note: a change that leaves no note selected leaves it.
//
// The state lives exactly as long as its screen: a coroutine that waits
// watches it with a ScreenGuard and stops silently once it is gone.
class DesktopHomeState : public QObject {
    Q_OBJECT
public:
    // db defaults to NotesDb::instance().
    explicit DesktopHomeState(NotesDb *db = nullptr, QObject *parent = nullptr);
    ~DesktopHomeState() override;

    NotesDb &db() const { return *m_db; }
    const HomeLists &lists() const { return m_lists; }
    const HomeWindowModes &modes() const { return m_modes; }
    const HomeStatus &status() const { return m_status; }

    // ---- Lists and selection ----
    // Opens a note in the editor pane (none closes it). The list is not
    // re-read.
    void selectNote(std::optional<Note> note);
    void setKindFilter(std::optional<NoteKind> kind);
    void setActiveProject(std::optional<QString> uuid);
    void setActiveMemoryScene(std::optional<QString> uuid);
    // Moves the list to where a newly created note is listed: no Space, the
    // kind given (none = All); a chosen memory scene stays marked.
    void setCreatedNoteList(std::optional<NoteKind> kind);
    // Opens a newly created note in the editor, bringing the note list and
    // editor in front of a memory scene's page (see HomeLists).
    void openCreatedNote(Note note);
    // Clears the kind filter, the Space and the query; the scene stays
    // (showing a given note with every list filter cleared).
    void clearListFilters();
    // Trims the text; empty becomes none. Does not reload.
    void setQuery(const QString &text);
    void setLoading(bool loading);

    // The sidebar's choice of a kind (none = All): clears the Space and the
    // scene and reads the list again. Without a Space selected before, the
    // selected note stays if the list still holds it, else the first note is
    // selected (none stays none); with a Space selected before, the first note
    // is.
    QCoro::Task<> filterByKind(std::optional<NoteKind> kind);

    // Re-reads every list and recomputes counts and the selection: of the
    // note list its first rows and whether it holds the selected note (the
    // note list pages through the rest), shown at once, then its count
    // (changed() again when it is in; the task ends after it). keepSelection
    // keeps the selected note open while it is live (with its fresh record),
    // whether the list holds it or not, until the user leaves it; without it
    // the first note is selected. A failing read leaves everything as it was;
    // while the list is still loading (nothing to keep, the spinner on
    // screen) it is announced by libraryUnreadable instead. Reloads are not
    // serialised, but the lists of a reload are dropped when one that started
    // later was shown first.
    QCoro::Task<> reload(bool keepSelection = true);
    // Brings the selected Space's linked local files in step with the
    // library, then reloads.
    QCoro::Task<> syncLocalAndReload(bool keepSelection = true);

    // ---- Window modes ----
    void toggleFullscreen();
    void toggleSidebar();
    // Leaves fullscreen (Esc, and before focusing the search field).
    void exitFullscreen();

    // ---- Status ----
    void setModelStatus(std::optional<ModelStatus> status);
    void setLastSyncAt(std::optional<qint64> ms);
    void setDetectedAgents(QStringList names);
    // Re-reads the speech model packs' status for the model banner.
    QCoro::Task<> refreshModelStatus();
    // Asks the screen to show a short message (2 s, 30 s when sticky); a new
    // one replaces the one shown.
    void toast(const QString &message, bool sticky = false);

Q_SIGNALS:
    void changed();
    void toastRequested(const QString &message, bool sticky);
    // The notes could not be read while the list was loading; message is
    // the store's error.
    void libraryUnreadable(const QString &message);

private:
    QCoro::Task<> _reload(ListSelection selection);
    // Every read of a reload, sent at once; the first failure's error when
    // one failed. The note list is read with options, and whether it holds
    // selectedUuid.
    static QCoro::Task<Result<HomeListRead>> _readForReload(NotesDb *db, NoteListOptions options,
                                                            std::optional<QString> selectedUuid);
    // Waits for reading and makes the result the state, unless a reload that
    // started later was shown first; then reads the note list's count when
    // the first rows could not tell it.
    QCoro::Task<> _finishReload(QCoro::Task<Result<HomeListRead>> reading, ListSelection selection, int generation);
    // Reads how many notes the list on screen holds and shows it, unless
    // another reload was shown meanwhile.
    QCoro::Task<> _readListCount();
    std::optional<QString> _selectedUuid() const;
    void _notify();

    NotesDb *m_db;
    HomeLists m_lists;
    HomeWindowModes m_modes;
    HomeStatus m_status;
    ReloadGenerations m_generations;
};
