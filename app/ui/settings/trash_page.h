#pragma once

#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/theme/rebuildable.h"
#include "app/ui/settings/trash_page_state.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class NotesDb;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The trash: the notes and Spaces deleted in the last 30 days, narrowed by
// kind chips and a search, with a read-only preview of the selected item,
// restore, permanent deletion after a confirmation, and emptying the whole
// trash. Every load first purges what has been in the trash for too long.
//
// Each restore, purge or emptying that the store completed is reported
// through onChanged (not awaited) and followed by a reload. A storage
// failure ends the action there: it is logged, nothing is reported and the
// lists stay. A first load that fails shows its cause with a retry button.
// Overlapping actions each end with their own reload; the last one to finish
// is shown.
class TrashPage : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // Asks a confirmation; true only when confirmed.
    using Confirm = std::function<QCoro::Task<bool>(ConfirmDialogSpec spec)>;

    // Starts the first load at once. confirm defaults to showConfirmDialog
    // over this page.
    TrashPage(NotesDb &db, std::function<void()> onChanged, QWidget *parent = nullptr, Confirm confirm = {});
    ~TrashPage() override;

    const TrashPageState &state() const { return m_state; }

    // Purges expired items, then reads the trash.
    QCoro::Task<> load();
    QCoro::Task<> restoreNote(Note note);
    QCoro::Task<> restoreProject(Project project);
    QCoro::Task<> purgeNote(Note note);
    QCoro::Task<> purgeProject(Project project);
    QCoro::Task<> emptyTrash();

    void setQuery(const QString &query);
    void setFilter(TrashFilter filter);
    void select(const QString &key);

    void rebuild() override;

    // The list pane's width for the page's width: 39 %, 248 … 336.
    static int listPaneWidth(int pageWidth);

Q_SIGNALS:
    // The page shows a new state (after a load, a filter, a search or a
    // selection).
    void rendered();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Parts;

    void buildStaticParts();
    void applyStyle();
    void render();
    void renderList();
    void renderPreview();
    QWidget *projectPreview(const Project &project);
    QWidget *notePreview(const Note &note);
    // Lays page out as a column that starts with the preview's banner.
    QVBoxLayout *previewColumn(QWidget *page, std::optional<qint64> deletedAt, const QString &restoreText,
                               std::function<void()> onRestore, std::function<void()> onPurge);
    QWidget *previewBanner(const QString &remainLabel, bool urgent, const QString &restoreText,
                           std::function<void()> onRestore, std::function<void()> onPurge);
    // Awaits a storage call; unless it failed (logged as `what`), tells the
    // host and reloads.
    template <class T>
    QCoro::Task<> finishAction(QCoro::Task<T> &call, const char *what);
    void notifyChanged();
    qint64 now() const;

    NotesDb &m_db;
    std::function<void()> m_onChanged;
    Confirm m_confirm;
    TrashPageState m_state;
    std::unique_ptr<Parts> d;
};
