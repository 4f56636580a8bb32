/*
 * Shows one memory scene and carries out what the user does to its cards. setInputs compares the
 * new scene with the shown one and, when needed, builds the page and starts load, which reads the
 * cards and builds again. Building throws the old parts away and makes new ones from m_inputs,
 * m_items, m_filter and m_historyExpanded, so a change to these shows only after _build. Actions
 * run as coroutines: they ask a dialog if they need one, then pass a write to _write, which stores
 * it, refreshes through refreshAll and shows the toast. The page can be destroyed during an await,
 * so code that goes on to use it fetches it again from a guard and stops if that gives null.
 */
#include "app/ui/memory/memory_scene_view.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/memory/memory_store.h"
#include "app/ui/memory/memory_bootstrap_dialog.h"
#include "app/ui/memory/memory_context_preview_dialog.h"
#include "app/ui/memory/memory_page_write.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/persona/mbti_picker_dialog.h"
#include "app/ui/memory/memory_card_entry.h"
#include "app/ui/memory/memory_draft_writes.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/memory/memory_scene_page_parts.h"
#include "app/ui/widgets/menu_choice.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_label.h"
#include "app/ui/persona/persona_showcase_stage.h"
#include "app/ui/widgets/popup_menu.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/widgets/thin_scroll_bar.h"
#include "app/ui/theme/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MemoryScenePageRules;
namespace Parts = MemoryScenePageParts;

namespace {

// The first scene with the uuid gives the name; an unknown uuid gives the fallback, so a toast
// still names a scene.
QString _sceneName(const QList<MemoryScene> &scenes, const QString &uuid, const QString &fallback)
{
    for (const MemoryScene &scene : scenes) {
        if (scene.uuid == uuid)
            return scene.name;
    }
    return fallback;
}

} // namespace

MemorySceneView::MemorySceneView(MemorySceneViewInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"MemorySceneView"_s);
    // Tells Qt not to clear the background before painting, so paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_topBar = new QWidget(this);
    m_root->addWidget(m_topBar);
    m_root->addWidget(Parts::rule());

    auto *body = new QWidget(this);
    m_bodyStack = new QStackedLayout(body);
    m_loadingLabel = panelLabel(trPair(u"加载中…"_s, u"Loading…"_s), Pal::dim(), 13, u"sceneLoading"_s);
    static_cast<QLabel *>(m_loadingLabel)->setAlignment(Qt::AlignCenter);
    m_bodyStack->addWidget(m_loadingLabel);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"sceneScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves the viewport unfilled so that the page colour painted behind it shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_bodyStack->addWidget(m_scroll);
    m_root->addWidget(body, 1);

    // Must come last: it can call _build, which uses the top bar, the stack, the label and the
    // scroll area made above.
    setInputs(std::move(inputs));
}

MemorySceneView::~MemorySceneView() = default;

bool MemorySceneView::isShown() const
{
    // The home screen hides the page once no scene is selected; a page not
    // yet placed on screen counts as shown.
    return !(isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Resetting the scene does two things. A load still under way finds another uuid when it resumes
// and drops its cards, and coming back to the same scene later counts as a switch, which starts
// with no filter and a fresh read.
void MemorySceneView::leave()
{
    m_inputs.scene = MemoryScene();
    m_items.clear();
    m_loading = true;
}

void MemorySceneView::setInputs(MemorySceneViewInputs inputs)
{
    // Has to be worked out before m_inputs is overwritten, as the old scene is gone afterwards.
    const SceneChange change = sceneChange(m_inputs.scene, inputs.scene);
    m_inputs = std::move(inputs);
    switch (change) {
    case SceneChange::Switch:
        m_filter.reset();
        m_historyExpanded = false;
        m_items.clear();
        m_loading = true;
        _build();
        // The returned task is not awaited. A QCoro task starts at once and goes on by itself when
        // its handle is dropped, so setInputs returns while the cards are still being read.
        load();
        break;
    // Filter, history state and the old cards stay, so the page goes on showing them until the
    // fresh ones arrive. The build before the load brings the changed scene record into the top
    // bar and header at once.
    case SceneChange::Reload:
        _build();
        load();
        break;
    // No rebuild is needed for new callbacks: the widgets' handlers look them up in m_inputs when
    // they run, so they find those just stored.
    case SceneChange::None:
        break;
    }
}

// Builds from the cards already in memory; the store is not read. An empty kind removes the
// filter.
void MemorySceneView::setFilter(std::optional<MemoryItemKind> kind)
{
    m_filter = kind;
    _build();
}

void MemorySceneView::toggleHistory()
{
    m_historyExpanded = !m_historyExpanded;
    _build();
}

// Computed from the same cards and filter as in _build, so the answer matches the sections built
// once loading is over.
PageSections MemorySceneView::sections() const
{
    return pageSections(groupCards(m_items), m_filter);
}

int MemorySceneView::columnMaxWidth() const
{
    return MemoryScenePageRules::columnMaxWidth(isProfile());
}

QList<MemoryScene> MemorySceneView::onlyThisScene() const
{
    return QList<MemoryScene>{m_inputs.scene};
}

void MemorySceneView::_toast(const QString &text)
{
    if (isShown() && m_inputs.onToast)
        m_inputs.onToast(text);
}

// ---- Loading ----

QCoro::Task<> MemorySceneView::load()
{
    ScreenGuard guard(this);
    // Copied before the await, both to ask for this scene's cards and to recognise afterwards
    // whether it is still the one shown. If A is left for B while A is being read, A's result is
    // dropped.
    const QString uuid = m_inputs.scene.uuid;
    QList<MemoryItem> items;
    try {
        items = co_await MemoryStore::listMemoryItems(*m_inputs.db, uuid, true);
    } catch (const std::exception &error) {
        // A failed read leaves m_items and m_loading as they were and does not rebuild.
        qCWarning(lcUi) << "the cards of memory scene" << uuid << "could not be read:" << error.what();
        co_return;
    }
    MemorySceneView *self = guard.get();
    // Another scene may be shown by now; its own load brings its cards.
    if (!self || self->m_inputs.scene.uuid != uuid)
        co_return;
    self->m_items = std::move(items);
    self->m_loading = false;
    self->_build();
}

// Reads the page's own cards first and then lets the owner reload, which can come back through
// setInputs with a newer scene record.
QCoro::Task<> MemorySceneView::refreshAll()
{
    ScreenGuard guard(this);
    co_await load();
    MemorySceneView *self = guard.get();
    if (!self || !self->m_inputs.onReload)
        co_return;
    // A copy in the coroutine's frame, so the callable stays alive through its own await even if
    // the page or its inputs are replaced meanwhile.
    const auto reload = self->m_inputs.onReload;
    co_await reload(true);
}

// The common end of the actions that change data. The write comes first, then the refresh, then
// the toast, so the message appears when the page has been brought up to date. An empty toast
// means a silent success.
QCoro::Task<> MemorySceneView::_write(MemoryPageWrite write, QString toast)
{
    ScreenGuard guard(this);
    try {
        co_await runMemoryPageWrite(*m_inputs.db, std::move(write));
    } catch (const std::exception &error) {
        // The action ends here: nothing is refreshed and no message shown.
        qCWarning(lcUi) << "a memory card action failed:" << error.what();
        co_return;
    }
    MemorySceneView *self = guard.get();
    if (!self)
        co_return;
    co_await self->refreshAll();
    // The page is fetched again because it may have been destroyed during the refresh.
    if (!toast.isEmpty() && (self = guard.get()))
        self->_toast(toast);
}

// ---- Page actions ----
//
// Each action asks its dialog, if any, then hands its write to _write as a
// value: the one coroutine that awaits the store, catches its failure and
// refreshes takes data, never a callable that makes the call.

QCoro::Task<> MemorySceneView::addItem(std::optional<MemoryItemKind> kind)
{
    ScreenGuard guard(this);
    MemoryItemDialogOptions options;
    // The dialog starts on this scene, and on the kind whose add link was used; the top bar's Add
    // passes no kind, so the active filter decides.
    options.initialSceneUuid = m_inputs.scene.uuid;
    options.initialKind = initialKind(kind, m_filter);
    const std::optional<MemoryItemDraft> draft = co_await showMemoryItemDialog(this, m_inputs.scenes, options);
    MemorySceneView *self = guard.get();
    if (!draft || !self)
        co_return;
    MemoryPageWrite write{MemoryPageWrite::CreateItem{MemoryDraftWrites::newItem(*draft)}};
    // The draft carries its own scene uuid, which may differ from the page's, so the toast looks
    // the name up by the draft.
    QString toast = addedToast(_sceneName(self->m_inputs.scenes, draft->sceneUuid, self->m_inputs.scene.name));
    co_await self->_write(std::move(write), std::move(toast));
}

// The card is taken by value because the coroutine outlives the call, and the list that the card
// came from may be replaced while it waits. Without editFirst no dialog opens and the approval
// goes out as default-constructed.
QCoro::Task<> MemorySceneView::approvePending(MemoryItem card, bool editFirst)
{
    ScreenGuard guard(this);
    MemoryItemApproval approval;
    if (editFirst) {
        MemoryItemDialogOptions options;
        options.initial = card;
        options.dialogTitle = trPair(u"编辑并采纳 Agent 提议"_s, u"Edit & Approve Agent Proposal"_s);
        options.submitLabel = trPair(u"采纳生效"_s, u"Approve"_s);
        // The dialog is given this scene alone, so its list of scenes has a single entry.
        const QList<MemoryScene> scenes = onlyThisScene();
        const std::optional<MemoryItemDraft> draft = co_await showMemoryItemDialog(this, scenes, options);
        if (!draft || !guard.get())
            co_return;
        approval = MemoryDraftWrites::approval(*draft);
    }
    // Serves both paths; after an edit the page was already checked, but self is set only here.
    MemorySceneView *self = guard.get();
    if (!self)
        co_return;
    MemoryPageWrite write{MemoryPageWrite::ApproveItem{card.uuid, std::move(approval)}};
    QString toast = approvedToast(self->m_inputs.scene.name);
    co_await self->_write(std::move(write), std::move(toast));
}

QCoro::Task<> MemorySceneView::dismissPending(MemoryItem card)
{
    MemoryPageWrite write{MemoryPageWrite::DeleteItem{card.uuid}};
    QString toast = trPair(u"已忽略该提议"_s, u"Proposal dismissed"_s);
    co_await _write(std::move(write), std::move(toast));
}

QCoro::Task<> MemorySceneView::restoreItem(MemoryItem card)
{
    // Only the status is set. A card archived through archiveItem therefore comes back unpinned,
    // since its pin was cleared then.
    MemoryItemUpdate update;
    update.status = MemoryItemStatus::Active;
    MemoryPageWrite write{MemoryPageWrite::UpdateItem{card.uuid, std::move(update)}};
    QString toast = trPair(u"已恢复生效"_s, u"Restored"_s);
    co_await _write(std::move(write), std::move(toast));
}

QCoro::Task<> MemorySceneView::pickMbti()
{
    ScreenGuard guard(this);
    // Stays empty when the scene has no MBTI, so the picker gets no current choice rather than an
    // empty string.
    std::optional<QString> current;
    if (!m_inputs.scene.mbti.isEmpty())
        current = m_inputs.scene.mbti;
    const std::optional<QString> code = co_await showMbtiPickerDialog(this, current);
    MemorySceneView *self = guard.get();
    if (!code || !self)
        co_return;
    MemorySceneUpdate update;
    QString toast;
    // The picker has three outcomes: no value ends the action above, an empty string clears the
    // setting, and any other string is the new code. Clearing has its own flag in the update
    // instead of an empty mbti.
    if (code->isEmpty()) {
        update.clearMbti = true;
        toast = trPair(u"已清除 MBTI 设置"_s, u"MBTI cleared"_s);
    } else {
        update.mbti = *code;
        toast = trPair(u"已更新性格底色为 "_s, u"Persona updated to "_s) + *code;
    }
    MemoryPageWrite write{MemoryPageWrite::UpdateScene{self->m_inputs.scene.uuid, std::move(update)}};
    co_await self->_write(std::move(write), std::move(toast));
}

QCoro::Task<> MemorySceneView::openBootstrap()
{
    // Scenes and focus are copied into the coroutine's frame, so they stay unchanged while the
    // dialog is open. Nothing of the page is used after the await, hence no guard.
    const QList<MemoryScene> scenes = m_inputs.scenes;
    const MemoryScene focus = m_inputs.scene;
    co_await showMemoryBootstrapDialog(this, scenes, focus);
}

QCoro::Task<> MemorySceneView::openContextPreview()
{
    // Takes the active cards of every kind, whatever filter is set; pending and history cards are
    // left out.
    const QList<MemoryItem> active = groupCards(m_items).active;
    const MemoryScene scene = m_inputs.scene;
    co_await showMemoryContextPreviewDialog(this, active, scene);
}

// ---- Card actions ----

QCoro::Task<> MemorySceneView::editItem(MemoryItem card)
{
    ScreenGuard guard(this);
    MemoryItemDialogOptions options;
    options.initial = card;
    const std::optional<MemoryItemDraft> draft = co_await showMemoryItemDialog(this, m_inputs.scenes, options);
    MemorySceneView *self = guard.get();
    if (!draft || !self)
        co_return;
    MemoryPageWrite write{MemoryPageWrite::UpdateItem{card.uuid, MemoryDraftWrites::update(*draft)}};
    // No toast: the refreshed page shows the edit.
    co_await self->_write(std::move(write), QString());
}

QCoro::Task<> MemorySceneView::togglePin(MemoryItem card)
{
    MemoryItemUpdate update;
    // Reverses the state in the card copy handed in, which is the one its menu label was made
    // from.
    update.pinned = !card.pinned;
    MemoryPageWrite write{MemoryPageWrite::UpdateItem{card.uuid, std::move(update)}};
    co_await _write(std::move(write), QString());
}

QCoro::Task<> MemorySceneView::supersedeItem(MemoryItem card)
{
    ScreenGuard guard(this);
    // The old card's kind, title and content are copied in one by one instead of setting
    // options.initial as editItem does. The draft becomes a replacement card, and the old one is
    // named only by its uuid in the write.
    MemoryItemDialogOptions options;
    options.initialSceneUuid = m_inputs.scene.uuid;
    options.initialKind = card.kind;
    options.initialTitle = card.title;
    options.initialContent = card.content;
    options.dialogTitle = trPair(u"用新记忆替代旧条"_s, u"Supersede with New Memory"_s);
    options.submitLabel = trPair(u"替代并生效"_s, u"Supersede & Activate"_s);
    const QList<MemoryScene> scenes = onlyThisScene();
    const std::optional<MemoryItemDraft> draft = co_await showMemoryItemDialog(this, scenes, options);
    MemorySceneView *self = guard.get();
    if (!draft || !self)
        co_return;
    MemoryPageWrite write{MemoryPageWrite::SupersedeItem{card.uuid, MemoryDraftWrites::replacement(*draft)}};
    QString toast = trPair(u"已更新，旧记忆保留在历史演进中"_s, u"Updated. The previous memory is kept in history."_s);
    co_await self->_write(std::move(write), std::move(toast));
}

QCoro::Task<> MemorySceneView::archiveItem(MemoryItem card)
{
    MemoryItemUpdate update;
    update.status = MemoryItemStatus::Archived;
    // The pin is cleared in the same write as the status, so the two change together.
    update.pinned = false;
    MemoryPageWrite write{MemoryPageWrite::UpdateItem{card.uuid, std::move(update)}};
    QString toast = trPair(u"已归档"_s, u"Archived"_s);
    co_await _write(std::move(write), std::move(toast));
}

QCoro::Task<> MemorySceneView::deleteItem(MemoryItem card)
{
    MemoryPageWrite write{MemoryPageWrite::DeleteItem{card.uuid}};
    QString toast = trPair(u"已删除"_s, u"Deleted"_s);
    co_await _write(std::move(write), std::move(toast));
}

// Not a coroutine itself: it moves the card into the chosen action and returns that action's task.
// The values are those of cardMenu.
QCoro::Task<> MemorySceneView::runCardAction(MemoryItem card, QString value)
{
    if (value == u"edit"_s)
        return editItem(std::move(card));
    if (value == u"pin"_s)
        return togglePin(std::move(card));
    if (value == u"supersede"_s)
        return supersedeItem(std::move(card));
    if (value == u"archive"_s)
        return archiveItem(std::move(card));
    if (value == u"delete"_s)
        return deleteItem(std::move(card));
    // An unknown value gives a task that is already finished, so the caller can await or drop the
    // result as with the others.
    return []() -> QCoro::Task<> { co_return; }();
}

QMenu *MemorySceneView::createCardMenu(const MemoryItem &card, QWidget *parent)
{
    auto *menu = new PopupMenu(parent);
    for (const MenuEntry &entry : cardMenu(card)) {
        if (entry.value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        // The value travels as the action's data, separate from the label, so the choice does not
        // depend on the language.
        QAction *action = menu->addAction(withoutMnemonic(entry.label));
        action->setData(entry.value);
        if (entry.value == u"delete"_s)
            PopupMenu::setDanger(action);
        else if (entry.value == u"archive"_s)
            PopupMenu::setMuted(action);
    }
    return menu;
}

QMenu *MemorySceneView::createSceneMenu(QWidget *parent)
{
    auto *menu = new PopupMenu(parent);
    // Qt menus read a single & as the mark of a shortcut letter, and this label contains a literal
    // one.
    menu->addAction(withoutMnemonic(trPair(u"编辑场景与定位"_s, u"Edit Scene & Summary"_s)))->setData(u"edit"_s);
    QAction *remove = menu->addAction(trPair(u"删除场景"_s, u"Delete Scene"_s));
    remove->setData(u"delete"_s);
    PopupMenu::setDanger(remove);
    return menu;
}

void MemorySceneView::runSceneAction(const QString &value)
{
    // The home screen runs these; the page does not wait for them.
    if (value == u"edit"_s && m_inputs.onEditScene)
        m_inputs.onEditScene();
    else if (value == u"delete"_s && m_inputs.onDeleteScene)
        m_inputs.onDeleteScene();
}

// ---- Building ----

void MemorySceneView::rebuild()
{
    // This label is made once in the constructor and _build only shows or hides it, so its text
    // has to be set again here, for instance after a change of language.
    static_cast<QLabel *>(m_loadingLabel)->setText(trPair(u"加载中…"_s, u"Loading…"_s));
    _build();
    update();
}

void MemorySceneView::_build()
{
    // The handlers hold this guarded pointer instead of this, because a part waiting for
    // deleteLater, or an open menu, may still call back when the page is gone. It turns null on
    // destruction.
    const QPointer<MemorySceneView> page(this);
    Parts::TopBarHooks hooks;
    hooks.onBootstrap = [page] {
        if (page)
            page->openBootstrap();
    };
    hooks.onPreview = [page] {
        if (page)
            page->openContextPreview();
    };
    hooks.onAdd = [page] {
        if (page)
            page->addItem();
    };
    hooks.onMenu = [page](QPoint at) {
        if (!page)
            return;
        // runMenu returns after the menu has closed, and the page may have been destroyed in the
        // meantime, so it is tested a second time before the choice is run.
        const std::optional<QString> value = runMenu(createSceneMenu(page), at);
        if (value && page)
            page->runSceneAction(*value);
    };
    QWidget *topBar = Parts::topBar(m_inputs.scene, hooks);
    m_root->replaceWidget(m_topBar, topBar);
    // The old parts may be the sender of the click that led here.
    m_topBar->hide();
    m_topBar->deleteLater();
    m_topBar = topBar;

    m_bodyStack->setCurrentWidget(m_loading ? m_loadingLabel : static_cast<QWidget *>(m_scroll));
    // While loading, only the top bar is renewed; the scroll area keeps its old content, hidden
    // behind the label, until the next full build.
    if (m_loading)
        return;

    const CardGroups groups = groupCards(m_items);
    const PageSections shown = pageSections(groups, m_filter);
    const bool profile = isProfile();

    auto *content = new QWidget;
    content->setObjectName(u"sceneContent"_s);
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(28, 24, 28, 40);
    auto *columnWidget = new QWidget;
    columnWidget->setObjectName(u"sceneColumn"_s);
    // Beyond this width the surplus goes to the sides. In a viewport 1000 px wide the margins
    // leave 944, so a normal column of 740 has 204 to spare and the profile's 940 has 4.
    columnWidget->setMaximumWidth(MemoryScenePageRules::columnMaxWidth(profile));
    // Centred by the two stretches, not by an alignment: an aligned item is
    // narrowed to its preferred width after its height was measured at the
    // full width, and its wrapped texts then lack a line's height.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    column->addWidget(_header());
    if (shown.pending) {
        Parts::PendingHooks pending;
        pending.onApprove = [page](const MemoryItem &card) {
            if (page)
                page->approvePending(card);
        };
        pending.onEditApprove = [page](const MemoryItem &card) {
            if (page)
                page->approvePending(card, true);
        };
        pending.onDismiss = [page](const MemoryItem &card) {
            if (page)
                page->dismissPending(card);
        };
        column->addWidget(Parts::pendingSection(groups.pending, pending));
    }
    // pageSections sets either this or emptyOutline, so just one of the two blocks below runs.
    if (shown.filterBar) {
        column->addWidget(Parts::filterBar(filterTabs(groups, profile), m_filter,
                                           [page](std::optional<MemoryItemKind> kind) {
                                               if (page)
                                                   page->setFilter(kind);
                                           }));
        for (const MemoryItemKind kind : shown.kindSections) {
            column->addWidget(Parts::kindSection(
                kind, groups.ofKind(kind), profile,
                [page, kind] {
                    if (page)
                        page->addItem(kind);
                },
                [this](const MemoryItem &card) { return _entry(card); }));
        }
    }
    if (shown.emptyOutline) {
        column->addWidget(Parts::emptyOutline(
            m_inputs.scene, profile,
            [page](MemoryItemKind kind) {
                if (page)
                    page->addItem(kind);
            },
            [page] {
                if (page)
                    page->openBootstrap();
            }));
    }
    if (shown.history) {
        column->addWidget(Parts::historySection(
            groups.history, m_historyExpanded,
            [page] {
                if (page)
                    page->toggleHistory();
            },
            [page](const MemoryItem &card) {
                if (page)
                    page->restoreItem(card);
            }));
    }
    // Takes up the spare height, so that a short page keeps its sections at the top.
    column->addStretch(1);

    // The scroll position survives the rebuild of what it scrolls.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The old content is taken out first because setWidget would delete it on the spot, and it may
    // hold the button whose click is still being handled. takeWidget passes ownership to this
    // code, so it has to be deleted here.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    styleThinScrollBar(m_scroll->verticalScrollBar(), 6);
    // The bar limits the value to its range, so an old position past the end of shorter content
    // lands on the last one.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// An ordinary scene gets the document header. The profile gets the persona stage, filled with a
// copy of the active cards and their counts per kind; it too is made anew on each full build, so
// it follows the filter and the cards.
QWidget *MemorySceneView::_header()
{
    const QPointer<MemorySceneView> page(this);
    const auto editScene = [page] {
        if (page && page->m_inputs.onEditScene)
            page->m_inputs.onEditScene();
    };
    if (!isProfile())
        return Parts::documentHeader(m_inputs.scene, editScene);
    const CardGroups groups = groupCards(m_items);
    PersonaShowcaseStageData data;
    data.scene = m_inputs.scene;
    data.activeItems = groups.active;
    data.knowledgeCount = int(groups.knowledge.size());
    data.principleCount = int(groups.principle.size());
    data.exampleCount = int(groups.example.size());
    data.activeFilter = m_filter;
    data.onPickMbti = [page] {
        if (page)
            page->pickMbti();
    };
    data.onEditScene = editScene;
    data.onFilterKind = [page](std::optional<MemoryItemKind> kind) {
        if (page)
            page->setFilter(kind);
    };
    data.onAddItem = [page](MemoryItemKind kind) {
        if (page)
            page->addItem(kind);
    };
    data.onEditItem = [page](const MemoryItem &card) {
        if (page)
            page->editItem(card);
    };
    return new PersonaShowcaseStage(std::move(data));
}

// The handlers capture the card by value: the reference points into lists local to _build, which
// are gone by the time of a click. An edit or menu choice thus works on the card as it was when
// this entry was built.
QWidget *MemorySceneView::_entry(const MemoryItem &card)
{
    const QPointer<MemorySceneView> page(this);
    MemoryCardEntryHooks hooks;
    hooks.onEdit = [page, card] {
        if (page)
            page->editItem(card);
    };
    hooks.onMenu = [page, card](QPoint at) {
        if (!page)
            return;
        const std::optional<QString> value = runMenu(createCardMenu(card, page), at);
        // Closing the menu without a choice gives no value, and nothing is run.
        if (value && !value->isEmpty() && page)
            page->runCardAction(card, *value);
    };
    hooks.onOpenSourceNote = [page, uuid = card.sourceNoteUuid] {
        if (page && page->m_inputs.onOpenNote)
            page->m_inputs.onOpenNote(uuid);
    };
    return new MemoryCardEntry(card, std::move(hooks));
}

void MemorySceneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Covers the full rectangle, as the opaque paint attribute set in the constructor demands;
    // anything left out would show stale pixels.
    painter.fillRect(rect(), Pal::page());
}
