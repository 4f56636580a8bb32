#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"
#include "app/ui/memory/memory_scene_page_rules.h"
#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
struct MemoryPageWrite;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// What the home screen hands the scene page, afresh after each of its reloads.
struct MemorySceneViewInputs {
    MemoryScene scene;
    // Every live scene: the card dialog's scene choice and the bootstrap.
    QList<MemoryScene> scenes;
    NotesDb *db = nullptr;
    // The home screen's reload of all its lists.
    std::function<QCoro::Task<>(bool keepSelection)> onReload;
    std::function<void()> onEditScene;
    std::function<void()> onDeleteScene;
    std::function<void(QString noteUuid)> onOpenNote;
    // A short confirmation in the window.
    std::function<void(QString text)> onToast;
};

// The page of one memory scene, in place of the note list and the editor:
// the top bar, the header (the persona stage for the profile scene, the
// document header for every other), the agents' pending proposals, the
// active cards by kind under a filter bar (or the empty outline), and the
// history of superseded and archived cards.
//
// It keeps no data of its own: it reads the scene's cards from the store,
// writes every change there, then reads the cards again and asks the home
// screen to reload its lists. A store call that fails ends its action
// silently, with nothing refreshed and no message. Coroutines stop silently
// once the page is gone or hidden.
class MemorySceneView : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    explicit MemorySceneView(MemorySceneViewInputs inputs, QWidget *parent = nullptr);
    ~MemorySceneView() override;

    // A fresh record from the home screen: another scene starts over (no
    // filter, history closed) and reads its cards; the same scene reads
    // them again only when its time or counts changed.
    void setInputs(MemorySceneViewInputs inputs);
    const MemorySceneViewInputs &inputs() const { return m_inputs; }
    // No scene is selected any more: the next one shown starts over.
    void leave();
    bool isShown() const;

    // ---- State ----
    const QList<MemoryItem> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    std::optional<MemoryItemKind> filter() const { return m_filter; }
    void setFilter(std::optional<MemoryItemKind> kind);
    bool historyExpanded() const { return m_historyExpanded; }
    void toggleHistory();
    bool isProfile() const { return MemoryScenePageRules::isProfile(m_inputs.scene); }
    MemoryScenePageRules::PageSections sections() const;
    // The widest the column grows.
    int columnMaxWidth() const;

    // ---- Actions ----
    QCoro::Task<> load();
    QCoro::Task<> refreshAll();
    QCoro::Task<> addItem(std::optional<MemoryItemKind> kind = std::nullopt);
    QCoro::Task<> approvePending(MemoryItem card, bool editFirst = false);
    QCoro::Task<> dismissPending(MemoryItem card);
    QCoro::Task<> restoreItem(MemoryItem card);
    QCoro::Task<> pickMbti();
    QCoro::Task<> openBootstrap();
    QCoro::Task<> openContextPreview();
    QCoro::Task<> editItem(MemoryItem card);
    QCoro::Task<> togglePin(MemoryItem card);
    QCoro::Task<> supersedeItem(MemoryItem card);
    QCoro::Task<> archiveItem(MemoryItem card);
    QCoro::Task<> deleteItem(MemoryItem card);
    // A value of the card menu: "edit", "pin", "supersede", "archive" or
    // "delete".
    QCoro::Task<> runCardAction(MemoryItem card, QString value);
    // The card menu, each item's value in its data (the caller runs and
    // deletes it).
    static QMenu *createCardMenu(const MemoryItem &card, QWidget *parent);
    // The scene menu: "edit" and "delete".
    static QMenu *createSceneMenu(QWidget *parent);
    void runSceneAction(const QString &value);

    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _toast(const QString &text);
    // The card dialog's scenes where a card stays in this scene.
    QList<MemoryScene> onlyThisScene() const;
    // Makes the top bar and the body again from the state.
    void _build();
    QWidget *_header();
    QWidget *_entry(const MemoryItem &card);
    // Runs an action's write. On success the cards and the home lists are
    // read again, then the toast is shown (none when empty); a failure ends
    // the action silently.
    QCoro::Task<> _write(MemoryPageWrite write, QString toast);

    MemorySceneViewInputs m_inputs;
    QList<MemoryItem> m_items;
    bool m_loading = true;
    std::optional<MemoryItemKind> m_filter;
    bool m_historyExpanded = false;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_topBar = nullptr;
    QStackedLayout *m_bodyStack = nullptr;
    QWidget *m_loadingLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
};
