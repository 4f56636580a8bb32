/*
 * Checks the memory scene page from its pure rules up to a full home window. The first tests call
 * the grouping, text and menu rules directly. The page fixture then writes scenes and cards to a
 * real store, shows a MemorySceneView in a host window, and compares what is on screen with what
 * the store holds after each action. Actions are coroutines: a test starts one, deals with the
 * dialog it opens, and waits for it to end before reading results. The last test lets a separate
 * script process propose a card and approves it in the window.
 */
#include "app/agents/mcp_installer.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/sqlite_connection.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/memory/memory_context_preview_dialog.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/memory/memory_scenes_actions.h"
#include "app/ui/theme/interface_font.h"
#include "app/ui/memory/memory_card_entry.h"
#include "app/ui/memory/memory_chip.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/memory/memory_scene_page_parts.h"
#include "app/ui/memory/memory_scene_page_rules.h"
#include "app/ui/theme/pal.h"
#include "app/ui/persona/persona_showcase_stage.h"
#include "app/ui/widgets/popup_menu.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/home_fixture.h"
#include "tools/walkthrough/drawn_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStyleOptionMenuItem>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using namespace MemoryScenePageRules;

namespace {

// A free function, so the pointer is copied into the coroutine's own frame. A coroutine lambda
// would reach its captures through the closure, which may be gone by the time it runs. The counter
// itself has to outlive the task.
QCoro::Task<> _counted(int *count)
{
    ++*count;
    co_return;
}

// The title doubles as the uuid, which keeps cards apart without a store.
MemoryItem _card(const QString &title, MemoryItemKind kind, MemoryItemStatus status = MemoryItemStatus::Active)
{
    MemoryItem card;
    card.uuid = title;
    card.title = title;
    card.kind = kind;
    card.status = status;
    return card;
}

QStringList _titles(const QList<MemoryItem> &cards)
{
    QStringList titles;
    for (const MemoryItem &card : cards)
        titles.append(card.title);
    return titles;
}

} // namespace

TEST(MemoryScenePageRulesTest, SectionsFollowTheCardsAndTheFilter)
{
    // One card for each status, with the kinds spread so that no active card is a Principle. The
    // filter cases and the tab counts below depend on that gap.
    const QList<MemoryItem> cards{_card(u"k"_s, MemoryItemKind::Knowledge),
                                  _card(u"p?"_s, MemoryItemKind::Principle, MemoryItemStatus::Pending),
                                  _card(u"e"_s, MemoryItemKind::Example),
                                  _card(u"old"_s, MemoryItemKind::Knowledge, MemoryItemStatus::Superseded),
                                  _card(u"put away"_s, MemoryItemKind::Example, MemoryItemStatus::Archived)};
    // Superseded and archived cards share the history group, in the order they came in.
    const CardGroups groups = groupCards(cards);
    EXPECT_EQ(_titles(groups.pending), QStringList{u"p?"_s});
    EXPECT_EQ(_titles(groups.active), (QStringList{u"k"_s, u"e"_s}));
    EXPECT_EQ(_titles(groups.history), (QStringList{u"old"_s, u"put away"_s}));

    struct Case {
        const char *name;
        std::optional<MemoryItemKind> filter;
        QList<MemoryItemKind> kinds;
    };
    // Without a filter, Principle is left out because it has no active card. Filtering on it shows
    // its empty section all the same, so the user has a place to add the first one.
    const Case cases[] = {
        {"all: kinds without cards are left out", std::nullopt, {MemoryItemKind::Knowledge, MemoryItemKind::Example}},
        {"a filtered kind shows even empty", MemoryItemKind::Principle, {MemoryItemKind::Principle}},
        {"a filtered kind with cards", MemoryItemKind::Example, {MemoryItemKind::Example}},
    };
    for (const Case &c : cases) {
        const PageSections shown = pageSections(groups, c.filter);
        EXPECT_TRUE(shown.pending && shown.filterBar && shown.history && !shown.emptyOutline) << c.name;
        EXPECT_EQ(shown.kindSections, c.kinds) << c.name;
    }

    // Pending cards alone: the outline, no filter bar, whatever the filter.
    const PageSections pendingOnly =
        pageSections(groupCards({cards[1]}), MemoryItemKind::Knowledge);
    EXPECT_TRUE(pendingOnly.pending && pendingOnly.emptyOutline);
    EXPECT_FALSE(pendingOnly.filterBar || pendingOnly.history);
    EXPECT_TRUE(pendingOnly.kindSections.isEmpty());

    // The tabs are "all" followed by the three kinds. "All" counts the two active cards, not the
    // pending or past ones, and the third tab, Principle, reads 0 because its one card is still
    // pending.
    const QList<FilterTab> tabs = filterTabs(groups, false);
    ASSERT_EQ(tabs.size(), 4);
    EXPECT_EQ(tabs[0].count, 2);
    EXPECT_FALSE(tabs[0].kind.has_value());
    EXPECT_EQ(tabs[2].count, 0);
}

// Needs the UI fixture, since one of these tests builds real widgets, but no store or page.
class MemoryScenePageTextsTest : public UiFixture {};

// "history & rules": an "&" in a label is shown, not taken for a shortcut.
TEST_F(MemoryScenePageTextsTest, TheEmptyOutlineShowsItsAmpersand)
{
    // The language is held by a single shared object, so the test puts Chinese back at its end;
    // otherwise later tests would read English texts.
    AppLocale::instance().setValue(AppLanguage::En);
    AppLocale::instance().syncWithPlatform();
    MemoryScene scene;
    scene.name = u"Cooking"_s;
    // The outline is made without a parent, so the test owns it. The two callbacks are empty
    // because nothing is clicked.
    std::unique_ptr<QWidget> outline(MemoryScenePageParts::emptyOutline(scene, false, [](MemoryItemKind) {}, [] {}));
    auto *bootstrap = outline->findChild<QPushButton *>(u"emptyOutlineBootstrap"_s);
    ASSERT_NE(bootstrap, nullptr);
    // mnemonic() gives an empty sequence when a label has no single "&" in it; a doubled one
    // stands for the character itself.
    EXPECT_TRUE(QKeySequence::mnemonic(bootstrap->text()).isEmpty()) << qPrintable(bootstrap->text());
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// The profile names each kind's section and hint its own way, in both
// languages, and a title never stands beside another kind's hint.
TEST_F(MemoryScenePageTextsTest, TheProfileNamesEachKindItsOwnWay)
{
    // The English column is compared in the English pass alone. The Chinese pass reuses the kinds
    // and checks just that the profile's wording differs from that of other scenes.
    const struct {
        MemoryItemKind kind;
        QString title;
        QString hintStart;
    } english[] = {
        {MemoryItemKind::Knowledge, u"About Me"_s, u"Background"_s},
        {MemoryItemKind::Principle, u"Communication & Principles"_s, u"Thinking habits"_s},
        {MemoryItemKind::Example, u"Signature Examples"_s, u"Samples"_s},
    };
    for (const bool inEnglish : {false, true}) {
        AppLocale::instance().setValue(inEnglish ? AppLanguage::En : AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
        QSet<QString> texts;
        for (const auto &row : english) {
            const QString title = sectionTitle(row.kind, true);
            const QString hint = sectionHint(row.kind, true);
            EXPECT_NE(title, sectionTitle(row.kind, false));
            EXPECT_NE(hint, sectionHint(row.kind, false));
            if (inEnglish) {
                EXPECT_EQ(title, row.title);
                EXPECT_TRUE(hint.startsWith(row.hintStart)) << hint.toStdString();
            }
            texts << title << hint;
        }
        // Three kinds with a title and a hint each make six texts. A set of six means that none is
        // repeated, within a kind or across kinds.
        EXPECT_EQ(texts.size(), 6);
        EXPECT_FALSE(texts.contains(QString()));
    }
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

TEST_F(MemoryScenePageTextsTest, TextsCountsAndSceneChanges)
{
    // Characters, not UTF-16 units: an emoji counts once; a lone surrogate
    // still counts.
    EXPECT_EQ(characterCount(u"ab"_s), 2);
    // The string takes four UTF-16 units, since the emoji needs a surrogate pair, yet it counts as
    // three characters.
    EXPECT_EQ(characterCount(QString::fromUtf8("记😀x")), 3);
    EXPECT_EQ(characterCount(QString(QChar(0xd83d))), 1);

    // The first argument wins over the second, and Knowledge is used when both are missing.
    EXPECT_EQ(initialKind(std::nullopt, std::nullopt), MemoryItemKind::Knowledge);
    EXPECT_EQ(initialKind(std::nullopt, MemoryItemKind::Example), MemoryItemKind::Example);
    EXPECT_EQ(initialKind(MemoryItemKind::Principle, MemoryItemKind::Example), MemoryItemKind::Principle);

    // The profile is recognised by its slug; its name is made unusual here to show that it plays
    // no part.
    MemoryScene profile;
    profile.slug = u"profile"_s;
    profile.name = u"Whatever it is called"_s;
    MemoryScene other;
    other.slug = u"reading"_s;
    other.name = u"阅读"_s;
    EXPECT_TRUE(isProfile(profile));
    EXPECT_FALSE(isProfile(other));
    EXPECT_EQ(columnMaxWidth(true), 940);
    EXPECT_EQ(columnMaxWidth(false), 740);
    EXPECT_EQ(addLabel(MemoryItemKind::Example, true), u"贴样本"_s);
    EXPECT_EQ(sectionTitle(MemoryItemKind::Knowledge, true), u"关于我"_s);
    EXPECT_EQ(addLabel(MemoryItemKind::Principle, false), u"添加"_s + memoryItemKindLabel(MemoryItemKind::Principle));
    EXPECT_EQ(emptyOutlineIntro(other, false), u"这份「阅读」档案还是空的，从下面任意一节开始沉淀："_s);

    // The differences pile up on one copy. A changed count asks for a reload; once the uuid
    // differs as well, the answer is a switch, so identity outranks the count.
    MemoryScene fresh = other;
    EXPECT_EQ(sceneChange(other, fresh), SceneChange::None);
    fresh.pendingCount = 1;
    EXPECT_EQ(sceneChange(other, fresh), SceneChange::Reload);
    fresh.uuid = u"another"_s;
    EXPECT_EQ(sceneChange(other, fresh), SceneChange::Switch);

    // A footer appears when the card came from someone other than the user or is linked to a note.
    // The user's own card gets one as soon as it has a source note.
    MemoryItem agentCard = _card(u"a"_s, MemoryItemKind::Knowledge);
    agentCard.source = u"claude"_s;
    MemoryItem userCard = agentCard;
    userCard.source = u"user"_s;
    EXPECT_TRUE(hasFooter(agentCard));
    EXPECT_FALSE(hasFooter(userCard));
    userCard.sourceNoteUuid = u"n1"_s;
    EXPECT_TRUE(hasFooter(userCard));
    QStringList values;
    // The order matters: other code reaches entries by position, as the pin test does with the
    // second one.
    for (const MenuEntry &entry : cardMenu(userCard))
        values.append(entry.value);
    EXPECT_EQ(values, (QStringList{u"edit"_s, u"pin"_s, u"supersede"_s, u"archive"_s, QString(), u"delete"_s}));
}

// The scene page on a real store, in a window of its own; the home screen's
// reload is counted and its toasts collected.
class MemoryScenePageTest : public HomeFixture {
protected:
    // The base fixture comes first because the page needs its store. The host is shown so that the
    // page and its dialogs can be visible.
    void SetUp() override
    {
        HomeFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(1000, 900);
        host->show();
    }
    // The page is a child of the host and holds a pointer to the store, so it goes first. Events
    // then run to let queued work finish while the store still exists, and the base fixture is
    // torn down last.
    void TearDown() override
    {
        host.reset();
        QCoreApplication::processEvents();
        HomeFixture::TearDown();
    }

    MemoryScene scene(const QString &name)
    {
        NewMemoryScene draft;
        draft.name = name;
        return TestCoro::wait(MemoryStore::createMemoryScene(db(), draft));
    }
    // Reads the scene again instead of reusing the value from its creation, so that fields such as
    // the pending count match the cards added since. An unknown uuid fails the test and gives back
    // an empty scene.
    MemoryScene stored(const QString &uuid)
    {
        for (const MemoryScene &s : TestCoro::wait(MemoryStore::listMemoryScenes(db()))) {
            if (s.uuid == uuid)
                return s;
        }
        ADD_FAILURE() << "no scene " << uuid.toStdString();
        return {};
    }
    // Moves the test clock before each card, so no two share a creation time and the order on the
    // page is predictable.
    MemoryItem card(const MemoryScene &in, const QString &title, MemoryItemKind kind = MemoryItemKind::Knowledge,
                    const QString &content = {})
    {
        clock.advance(1000);
        NewMemoryItem item;
        item.sceneUuid = in.uuid;
        item.kind = kind;
        item.title = title;
        item.content = content;
        return TestCoro::wait(MemoryStore::createMemoryItem(db(), item));
    }
    // What an agent leaves through the MCP script: a pending card, maybe
    // naming the card it would replace.
    void makePending(const MemoryItem &item, const QString &agent, const QString &replaces = {})
    {
        // The job owns copies of its values, so it does not depend on the references this helper
        // was called with. wait() holds the test until the row is changed.
        auto job = [uuid = item.uuid, agent, replaces](SqliteConnection &c) {
            // On a pending card superseded_by names the card it would replace. Approval turns the
            // direction round: the old card then points at the new one.
            c.execute(u"UPDATE memory_items SET status = 'pending', source = ?, superseded_by = ? WHERE uuid = ?"_s,
                      {agent, replaces.isEmpty() ? QVariant() : QVariant(replaces), uuid});
        };
        TestCoro::wait(db().run(std::move(job)));
    }
    // Looks in the scene set by open(), so open() has to come first. The last argument brings in
    // superseded and archived cards too; a deleted card gives nullopt.
    std::optional<MemoryItem> item(const QString &uuid)
    {
        for (const MemoryItem &c : TestCoro::wait(MemoryStore::listMemoryItems(db(), currentScene, true))) {
            if (c.uuid == uuid)
                return c;
        }
        return std::nullopt;
    }

    // Builds the page as a child of the host and returns once its cards are loaded. The wait uses
    // EXPECT because ASSERT needs a function returning void. A test that later moves the page to
    // another scene must update currentScene itself if it goes on using item().
    MemorySceneView &open(const MemoryScene &shown)
    {
        currentScene = shown.uuid;
        MemorySceneViewInputs inputs;
        inputs.scene = shown;
        inputs.scenes = TestCoro::wait(MemoryStore::listMemoryScenes(db()));
        inputs.db = &db();
        // Captures the counter's address, not the fixture, and passes it to _counted(), which adds
        // one for each reload the page asks for.
        inputs.onReload = [count = &reloads](bool) { return _counted(count); };
        inputs.onOpenNote = [this](QString uuid) { openedNotes.append(uuid); };
        inputs.onToast = [this](QString text) { toasts.append(text); };
        page = new MemorySceneView(inputs, host.get());
        page->setGeometry(0, 0, 1000, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !page->loading(); }, 30000));
        // Parts made while the page was shown come on screen once events run.
        QCoreApplication::processEvents();
        return *page;
    }
    // Reads the cards again, as after the next home reload.
    void reloadPage() { TestCoro::wait(page->load()); }
    void advance() { clock.advance(1000); }

    template <class T = QWidget>
    QList<T *> parts(const QString &name) const
    {
        // findChildren() also returns hidden parts, such as those of a closed section, so the list
        // is narrowed to what shows when the page does. isVisibleTo() does not depend on the
        // window itself being on screen.
        QList<T *> shown;
        for (T *part : page->findChildren<T *>(name)) {
            if (part->isVisibleTo(page))
                shown.append(part);
        }
        return shown;
    }
    template <class T = QWidget>
    T *part(const QString &name) const
    {
        // Returns null when nothing matches, which is how the tests check that a section is
        // missing.
        const QList<T *> all = parts<T>(name);
        return all.isEmpty() ? nullptr : all.first();
    }
    QStringList entryTitles() const
    {
        QStringList titles;
        for (MemoryCardEntry *entry : parts<MemoryCardEntry>(u"memoryCardEntry"_s))
            titles.append(entry->card().title);
        return titles;
    }
    MemoryItemDialog *itemDialog() const
    {
        // Dialogs are searched under the host, the page's parent. Hidden ones are skipped because
        // a closed dialog may still be a child while a later one is open.
        for (MemoryItemDialog *open : host->findChildren<MemoryItemDialog *>()) {
            if (open->isVisible())
                return open;
        }
        return nullptr;
    }
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last(); }

    std::unique_ptr<QWidget> host;
    // Owned by the host through the parent link, so it must not be used once the host is reset.
    MemorySceneView *page = nullptr;
    QString currentScene;
    int reloads = 0;
    QStringList toasts;
    QStringList openedNotes;
};

TEST_F(MemoryScenePageTest, PendingOnlySceneThenApprovalsSupersedeAndRestore)
{
    const MemoryScene deep = scene(u"Deep Work"_s);
    const MemoryItem first = card(deep, u"Mornings are for writing"_s);
    makePending(first, u"claude"_s);
    // stored() is called after makePending(), so the scene handed to the page already counts the
    // proposal.
    MemorySceneView &view = open(stored(deep.uuid));

    // Only a proposal: header, pending section and the outline, no filter bar.
    EXPECT_NE(part(u"sceneDocumentHeader"_s), nullptr);
    EXPECT_NE(part(u"pendingSection"_s), nullptr);
    EXPECT_NE(part(u"emptyOutline"_s), nullptr);
    EXPECT_EQ(part(u"filterBar"_s), nullptr);
    EXPECT_EQ(part(u"historySection"_s), nullptr);
    EXPECT_EQ(part<QLabel>(u"pendingHeading"_s)->text(), u"待确认的 Agent 记忆提议 (1)"_s);
    EXPECT_EQ(part<QLabel>(u"pendingSource"_s)->text(), u"来自 claude"_s);
    EXPECT_EQ(part<QLabel>(u"emptyOutlineIntro"_s)->text(), u"这份「Deep Work」档案还是空的，从下面任意一节开始沉淀："_s);

    // Approving makes it active, asks the home screen to reload and says so.
    part<QPushButton>(u"pendingApprove"_s)->click();
    // The click starts the work and returns, so the toast is awaited before the count, the store
    // and the sections are read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastToast() == u"已采纳进「Deep Work」"_s; }, 30000));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(item(first.uuid)->status, MemoryItemStatus::Active);
    EXPECT_EQ(part(u"pendingSection"_s), nullptr);
    EXPECT_NE(part(u"filterBar"_s), nullptr);
    EXPECT_EQ(entryTitles(), QStringList{u"Mornings are for writing"_s});

    // An agent proposes to replace it; edit & approve changes the title and
    // moves the old card, struck through, into the history.
    advance();
    // The replacement is first created as an ordinary card and then made pending, naming the first
    // card as the one to replace. The page learns of this direct database change through
    // reloadPage().
    const MemoryItem second = card(deep, u"Mornings are for deep work"_s);
    makePending(second, u"cursor"_s, first.uuid);
    reloadPage();
    // The task runs until it waits for the dialog, so the dialog is there on the next line. The
    // task is kept and awaited after the submit; awaiting it at once would block, as nobody would
    // have answered the dialog.
    QCoro::Task<> approving = view.approvePending(*item(second.uuid), true);
    MemoryItemDialog *dialog = itemDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"编辑并采纳 Agent 提议"_s);
    EXPECT_TRUE(dialog->sceneChips().isEmpty()) << "only the page's scene is offered";
    dialog->titleField()->setText(u"Mornings: two hours of deep work"_s);
    dialog->submitButton()->click();
    TestCoro::wait(std::move(approving));
    EXPECT_EQ(item(second.uuid)->status, MemoryItemStatus::Active);
    EXPECT_EQ(item(second.uuid)->title, u"Mornings: two hours of deep work"_s);
    EXPECT_EQ(item(first.uuid)->status, MemoryItemStatus::Superseded);
    // The pointer now runs from the old card to the new one, the reverse of what the pending card
    // held.
    EXPECT_EQ(item(first.uuid)->supersededBy, second.uuid);
    EXPECT_EQ(entryTitles(), QStringList{u"Mornings: two hours of deep work"_s});

    auto *toggle = part<QPushButton>(u"historyToggle"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), u"历史演进与已归档 (1)"_s);
    EXPECT_TRUE(parts(u"historyRow"_s).isEmpty()) << "the history starts closed";
    toggle->click();
    ASSERT_EQ(parts(u"historyRow"_s).size(), 1);
    EXPECT_TRUE(part<QLabel>(u"historyTitle"_s)->styleSheet().contains(u"line-through"_s));

    // Restoring leaves both cards active, the old one keeping its pointer.
    part<QPushButton>(u"historyRestore"_s)->click();
    // Restoring changes the status alone. Both cards are active afterwards although the first
    // still names the second as its successor, so the pointer by itself does not mean that a card
    // is out of use.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastToast() == u"已恢复生效"_s; }, 30000));
    EXPECT_EQ(item(first.uuid)->status, MemoryItemStatus::Active);
    EXPECT_EQ(item(first.uuid)->supersededBy, second.uuid);
    EXPECT_EQ(item(second.uuid)->status, MemoryItemStatus::Active);
    EXPECT_EQ(part(u"historySection"_s), nullptr);
    EXPECT_EQ(entryTitles().size(), 2);
}

TEST_F(MemoryScenePageTest, PinOrderArchiveUnpinsAndSupersedeKeepsHistory)
{
    const MemoryScene deep = scene(u"Deep Work"_s);
    const MemoryItem a = card(deep, u"A"_s);
    const MemoryItem b = card(deep, u"B"_s);
    const MemoryItem c = card(deep, u"C"_s);
    MemorySceneView &view = open(stored(deep.uuid));
    EXPECT_EQ(entryTitles(), (QStringList{u"C"_s, u"B"_s, u"A"_s})) << "newest first";

    advance();
    // The card is read from the store before each action, since toggling the pin depends on the
    // pinned value it carries; an old copy would toggle from the wrong state.
    TestCoro::wait(view.runCardAction(*item(a.uuid), u"pin"_s));
    EXPECT_EQ(entryTitles(), (QStringList{u"A"_s, u"C"_s, u"B"_s})) << "pinned first";
    EXPECT_NE(parts<MemoryCardEntry>(u"memoryCardEntry"_s).first()->pinMark(), nullptr);
    EXPECT_TRUE(toasts.isEmpty()) << "pinning says nothing";

    // The menu follows the pin.
    std::unique_ptr<QMenu> menu(MemorySceneView::createCardMenu(*item(a.uuid), nullptr));
    // The pin entry is second in the menu, after edit, and reads as unpin for a pinned card.
    EXPECT_EQ(menu->actions().at(1)->text(), u"取消核心置顶"_s);

    advance();
    TestCoro::wait(view.runCardAction(*item(a.uuid), u"pin"_s));
    // A was created first, yet it stays on top without its pin: the toggle counts as a change, and
    // cards are ordered by their latest change.
    EXPECT_EQ(entryTitles(), (QStringList{u"A"_s, u"C"_s, u"B"_s})) << "unpinned, it is the newest";
    EXPECT_EQ(parts<MemoryCardEntry>(u"memoryCardEntry"_s).first()->pinMark(), nullptr);

    // Archiving a pinned card unpins it; restoring does not pin it again.
    advance();
    TestCoro::wait(view.togglePin(*item(b.uuid)));
    advance();
    TestCoro::wait(view.runCardAction(*item(b.uuid), u"archive"_s));
    EXPECT_EQ(lastToast(), u"已归档"_s);
    EXPECT_EQ(item(b.uuid)->status, MemoryItemStatus::Archived);
    EXPECT_FALSE(item(b.uuid)->pinned);
    EXPECT_EQ(entryTitles(), (QStringList{u"A"_s, u"C"_s}));
    // The history starts closed and its rows exist on screen only when open, so it is opened
    // before the title's style is read.
    view.toggleHistory();
    EXPECT_FALSE(part<QLabel>(u"historyTitle"_s)->styleSheet().contains(u"line-through"_s))
        << "archived cards are not struck through";
    advance();
    TestCoro::wait(view.restoreItem(*item(b.uuid)));
    EXPECT_FALSE(item(b.uuid)->pinned);

    // Superseding a pinned card: the dialog starts from the card, the old
    // card loses its pin and goes to the history.
    advance();
    // C is pinned first so that the later check can tell losing the pin from never having had it.
    TestCoro::wait(view.togglePin(*item(c.uuid)));
    advance();
    // Runs up to the open dialog and stays suspended until the submit below; the wait after it
    // lets the new card be stored and the old one retired.
    QCoro::Task<> superseding = view.runCardAction(*item(c.uuid), u"supersede"_s);
    MemoryItemDialog *dialog = itemDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"用新记忆替代旧条"_s);
    EXPECT_EQ(dialog->titleField()->text(), u"C"_s);
    dialog->titleField()->setText(u"C, revised"_s);
    dialog->submitButton()->click();
    TestCoro::wait(std::move(superseding));
    EXPECT_EQ(lastToast(), u"已更新，旧记忆保留在历史演进中"_s);
    EXPECT_EQ(item(c.uuid)->status, MemoryItemStatus::Superseded);
    EXPECT_FALSE(item(c.uuid)->pinned);
    EXPECT_TRUE(entryTitles().contains(u"C, revised"_s));
    EXPECT_TRUE(view.historyExpanded()) << "the history stays open across actions";
    // B was restored earlier, so C is the single entry left in the history.
    EXPECT_EQ(parts(u"historyRow"_s).size(), 1);
}

// Every card gets the height its text needs: the pinned card first in its
// section (content and a note below its title) was given a few pixels too
// few in the window, its lines crowding into each other. Checked with the
// application's own font, at the widths of a 1280-wide window and of the
// narrowest it allows.
TEST_F(MemoryScenePageTest, EveryCardGetsTheHeightItsTextNeeds)
{
    // The font belongs to the whole application, so the old one is kept and put back on the last
    // line; the text heights of other tests depend on it.
    const QFont before = QApplication::font();
    InterfaceFont::apply();
    const MemoryScene reading = scene(u"Reading"_s);
    card(reading, u"Skim the abstract first"_s, MemoryItemKind::Knowledge,
         u"Read the abstract and the figures before the text."_s);
    const MemoryItem pinned = card(reading, u"Methods before results"_s, MemoryItemKind::Knowledge,
                                   u"I judge a paper by its method section; results only count once the method "
                                   u"holds."_s);
    // The pin moves this card to the top of its section, and the rationale gives it a third block
    // of text. Together they make the tallest case the test is about.
    MemoryItemUpdate update;
    update.pinned = true;
    update.rationale = u"Said while reviewing three papers this month."_s;
    TestCoro::wait(MemoryStore::updateMemoryItem(db(), pinned.uuid, update));
    card(reading, u"Summaries in three lines"_s, MemoryItemKind::Principle,
         u"Claim, evidence, what it changes for my work."_s);
    MemorySceneView &view = open(stored(reading.uuid));
    // The widths lie on both sides of the column's limit of 740, so the text is measured in a
    // capped column and in narrower ones where more lines wrap.
    for (const int width : {1084, 1000, 760, 600}) {
        SCOPED_TRACE(width);
        // Shorter than the cards: the page scrolls, its content as high as it
        // says it needs.
        view.resize(width, 320);
        // Resizing posts layout requests. They are delivered first and the remaining events after
        // them, so the sizes read below are the settled ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // The column takes the width it may have, centred.
        QWidget *column = part(u"sceneColumn"_s);
        ASSERT_NE(column, nullptr);
        // The column keeps 28 pixels free on each side. In a parent 1000 wide the room is 944 and
        // the limit of 740 applies; in one 600 wide the room is 544 and the column takes all of
        // it.
        const int room = column->parentWidget()->width() - 2 * 28;
        EXPECT_EQ(column->width(), std::min(740, room));
        // QRect::right() is the last pixel inside the rectangle, one less than x plus width, which
        // explains the extra 1. The tolerance allows for an odd remainder when the free space is
        // halved.
        EXPECT_NEAR(column->x(), column->parentWidget()->width() - column->geometry().right() - 1, 1);
        const QList<MemoryCardEntry *> entries = parts<MemoryCardEntry>(u"memoryCardEntry"_s);
        ASSERT_EQ(entries.size(), 3);
        // Makes sure the pinned card is really on top; without that the loop below could pass
        // without measuring the case in question.
        EXPECT_EQ(entries.first()->card().uuid, pinned.uuid);
        for (MemoryCardEntry *entry : entries) {
            for (QLabel *label : entry->findChildren<QLabel *>()) {
                // Labels that do not wrap have no height that depends on their width, and hidden
                // ones are not laid out, so both are skipped.
                if (!label->wordWrap() || !label->isVisibleTo(entry))
                    continue;
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << entry->card().title.toStdString() << ": " << label->text().toStdString();
            }
        }
    }
    QApplication::setFont(before);
}

TEST_F(MemoryScenePageTest, DeletingTheLastCardUnderAFilterShowsTheOutline)
{
    const MemoryScene deep = scene(u"Deep Work"_s);
    const MemoryItem rule = card(deep, u"No meetings before noon"_s, MemoryItemKind::Principle);
    MemorySceneView &view = open(stored(deep.uuid));

    // A filter on a kind without cards: its title, 0, the add link and hint.
    view.setFilter(MemoryItemKind::Example);
    ASSERT_EQ(parts(u"kindSection"_s).size(), 1);
    EXPECT_EQ(part<QLabel>(u"kindSectionCount"_s)->text(), u"0"_s);
    EXPECT_EQ(part<QLabel>(u"kindSectionHint"_s)->text(), memoryItemKindHint(MemoryItemKind::Example));

    // The filter is moved to the kind of the one existing card, so that deleting it empties the
    // section under an active filter.
    view.setFilter(MemoryItemKind::Principle);
    TestCoro::wait(view.runCardAction(*item(rule.uuid), u"delete"_s));
    EXPECT_EQ(lastToast(), u"已删除"_s);
    EXPECT_FALSE(item(rule.uuid).has_value()) << "soft-deleted: no longer live";
    EXPECT_NE(part(u"emptyOutline"_s), nullptr);
    EXPECT_EQ(part(u"filterBar"_s), nullptr);
    // The filter outlives its bar: with no active cards the bar is gone, but the chosen kind
    // remains and decides what the next card starts as.
    EXPECT_EQ(view.filter(), MemoryItemKind::Principle);

    // The next card starts with the filtered kind; cancelling changes nothing.
    QCoro::Task<> adding = view.addItem();
    MemoryItemDialog *dialog = itemDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form().kind(), MemoryItemKind::Principle);
    // Rejecting ends the wait inside addItem(), so the task can finish without storing a card or
    // asking for a reload.
    dialog->reject();
    TestCoro::wait(std::move(adding));
    EXPECT_EQ(reloads, 1) << "only the delete reloaded";

    // Adding through an outline row names the scene in the toast.
    adding = view.addItem(MemoryItemKind::Example);
    // The kind passed by the outline row wins over the filter, which is still Principle. That is
    // also why the new card stays out of sight until the filter is cleared.
    dialog = itemDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form().kind(), MemoryItemKind::Example);
    dialog->titleField()->setText(u"A paragraph I like"_s);
    dialog->submitButton()->click();
    TestCoro::wait(std::move(adding));
    EXPECT_EQ(lastToast(), u"已添加到「Deep Work」"_s);
    EXPECT_TRUE(entryTitles().isEmpty()) << "the principle filter still holds";
    view.setFilter(std::nullopt);
    EXPECT_EQ(entryTitles(), QStringList{u"A paragraph I like"_s});
}

TEST_F(MemoryScenePageTest, EntriesShowTheirSourceAndOpenTheSourceNote)
{
    const MemoryScene deep = scene(u"Deep Work"_s);
    const Note note = memo(u"Where it came from"_s);
    NewMemoryItem fromNote;
    fromNote.sceneUuid = deep.uuid;
    fromNote.title = u"From a note"_s;
    fromNote.kind = MemoryItemKind::Example;
    fromNote.content = u"quoted"_s;
    fromNote.rationale = u"crisp"_s;
    fromNote.sourceNoteUuid = note.uuid;
    // The card is written directly, since the card() helper has no argument for a rationale or a
    // source note. The clock is moved by hand to keep creation times apart.
    clock.advance(1000);
    TestCoro::wait(MemoryStore::createMemoryItem(db(), fromNote));
    card(deep, u"Plain"_s);
    open(stored(deep.uuid));

    // Keyed by title, so the checks do not depend on the order of the two entries.
    QMap<QString, MemoryCardEntry *> entries;
    for (MemoryCardEntry *entry : parts<MemoryCardEntry>(u"memoryCardEntry"_s))
        entries.insert(entry->card().title, entry);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[u"Plain"_s]->footer(), nullptr) << "the user's own card without a note has no footer";
    // Asserted rather than expected because the link is clicked two lines further down.
    ASSERT_NE(entries[u"From a note"_s]->sourceNoteLink(), nullptr);
    EXPECT_NE(entries[u"From a note"_s]->findChild<QWidget *>(u"cardSample"_s), nullptr);
    entries[u"From a note"_s]->sourceNoteLink()->click();
    // The page does not open the note itself; it passes the uuid to the callback set in open().
    EXPECT_EQ(openedNotes, QStringList{note.uuid});
}

TEST_F(MemoryScenePageTest, ContextPreviewCountsCharactersAndCopies)
{
    const MemoryScene deep = scene(u"Deep Work"_s);
    card(deep, u"Focus 🎯"_s, MemoryItemKind::Knowledge, u"Two hours 😀 a day"_s);
    // The proposal is there to be left out: the page knows the scene's cards, and the text for
    // agents must still not mention this one.
    const MemoryItem proposal = card(deep, u"Hidden proposal"_s);
    makePending(proposal, u"claude"_s);
    open(stored(deep.uuid));

    MemoryContextPreviewDialog dialog(page->items(), stored(deep.uuid), host.get());
    dialog.show();
    const QString text = dialog.text();
    EXPECT_TRUE(text.contains(u"Focus 🎯"_s));
    EXPECT_FALSE(text.contains(u"Hidden proposal"_s)) << "only active cards reach agents";
    // toUcs4() yields one element for each code point. size() counts UTF-16 units and is larger
    // here, because both emojis take two units.
    EXPECT_EQ(dialog.characterCount(), text.toUcs4().size());
    EXPECT_LT(dialog.characterCount(), text.size()) << "each emoji counts once";
    EXPECT_EQ(dialog.countLabel()->text(), QString::number(dialog.characterCount()) + u" 字"_s);
    EXPECT_EQ(dialog.titleLabel()->text(), u"Agent 上下文包预览 · Deep Work"_s);
    EXPECT_EQ(dialog.textView()->toPlainText(), text);

    // Copies twice, with the toast dismissed before each click, so that a second copy is shown to
    // work and report like the first.
    for (int i = 0; i < 2; ++i) {
        dialog.toast().dismiss();
        dialog.copyButton()->click();
        EXPECT_EQ(QApplication::clipboard()->text(), text);
        EXPECT_EQ(dialog.toast().message(), u"已复制上下文包到剪贴板"_s);
    }
}

TEST_F(MemoryScenePageTest, TheProfileSceneGetsTheStageAndTheWiderColumn)
{
    MemoryScene profile;
    // The profile is found by its slug among the scenes the store creates itself. The assertion
    // after the loop stops the test if none matches.
    for (const MemoryScene &s : TestCoro::wait(MemoryStore::listMemoryScenes(db()))) {
        if (s.slug == u"profile"_s)
            profile = s;
    }
    ASSERT_FALSE(profile.uuid.isEmpty()) << "the store seeds the profile scene";
    MemorySceneView &view = open(profile);
    EXPECT_EQ(view.columnMaxWidth(), 940);
    EXPECT_NE(page->findChild<PersonaShowcaseStage *>(), nullptr);
    EXPECT_EQ(part(u"sceneDocumentHeader"_s), nullptr);
    ASSERT_NE(part<QLabel>(u"emptyOutlineIntro"_s), nullptr);
    EXPECT_EQ(part<QLabel>(u"emptyOutlineIntro"_s)->text(),
              u"这是一份写给 AI 看的个人说明书，从下面任意一节开始记几条："_s);
    ASSERT_NE(part(u"sceneColumn"_s), nullptr);
    EXPECT_EQ(part(u"sceneColumn"_s)->maximumWidth(), 940);

    // Another scene: the plain header, the narrower column, the filter reset.
    view.setFilter(MemoryItemKind::Example);
    // Copies the inputs and changes just the scene, so the store, the callbacks and the scene list
    // carry over to the next page.
    MemorySceneViewInputs next = view.inputs();
    next.scene = scene(u"Deep Work"_s);
    view.setInputs(next);
    // The filter is dropped inside setInputs(), before the new cards have loaded; the checks on
    // the widgets have to wait for loading to end.
    EXPECT_FALSE(view.filter().has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.loading(); }, 30000));
    QCoreApplication::processEvents();
    // The parts are looked up again after the switch, since a pointer taken before it may belong
    // to a page that has been rebuilt.
    ASSERT_NE(part(u"sceneColumn"_s), nullptr);
    EXPECT_EQ(part(u"sceneColumn"_s)->maximumWidth(), 740);
    EXPECT_NE(part(u"sceneDocumentHeader"_s), nullptr);
    ASSERT_NE(part<QLabel>(u"sceneTopName"_s), nullptr);
    EXPECT_EQ(part<QLabel>(u"sceneTopName"_s)->text(), u"Deep Work"_s);
}

// In English the seeded scenes read by their English names wherever the page
// names them, and no "&" of a label is taken for a shortcut mark.
TEST_F(MemoryScenePageTest, EnglishShowsTheSeedScenesByTheirEnglishNamesAndEveryAmpersand)
{
    // Set before the page is built, so its texts are English from the start. The last two lines
    // put Chinese back for the tests that follow.
    AppLocale::instance().setValue(AppLanguage::En);
    AppLocale::instance().syncWithPlatform();
    MemoryScene reading;
    MemoryScene writing;
    // The store keeps the Chinese names whatever language is shown, so the two scenes are found by
    // them; the English names are made for display.
    for (const MemoryScene &s : TestCoro::wait(MemoryStore::listMemoryScenes(db()))) {
        if (s.name == u"阅读"_s)
            reading = s;
        else if (s.name == u"写作"_s)
            writing = s;
    }
    ASSERT_FALSE(reading.uuid.isEmpty() || writing.uuid.isEmpty()) << "the store seeds both scenes";
    // Gives the reading scene a card for the menus and dialogs further down; the writing scene
    // stays empty so that its outline intro shows.
    const MemoryItem kept = card(reading, u"Skim first"_s);
    MemorySceneView &view = open(stored(writing.uuid));
    EXPECT_EQ(part<QLabel>(u"sceneTopName"_s)->text(), u"Writing"_s);
    EXPECT_EQ(part<QLabel>(u"emptyOutlineIntro"_s)->text(),
              u"\"Writing\" is empty. Start adding notes to any section below:"_s);
    EXPECT_EQ(DrawnText::shortcutMarks(page), QStringList());

    // The lambda is called on the spot. Besides the new inputs it sets currentScene, without which
    // item() would look for the card in the writing scene and find nothing.
    view.setInputs([&] {
        MemorySceneViewInputs next = view.inputs();
        next.scene = stored(reading.uuid);
        currentScene = reading.uuid;
        return next;
    }());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.loading(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(part<QLabel>(u"sceneTopName"_s)->text(), u"Reading"_s);
    EXPECT_EQ(DrawnText::shortcutMarks(page), QStringList());

    // The menus: "Edit Scene & Summary" keeps its "&"; Archive is muted.
    std::unique_ptr<QMenu> sceneMenu(MemorySceneView::createSceneMenu(nullptr));
    EXPECT_EQ(DrawnText::shortcutMarks(sceneMenu.get()), QStringList());
    // Qt draws "&&" as one "&", so the doubled form is what the stored text has to contain.
    EXPECT_EQ(sceneMenu->actions().first()->text(), u"Edit Scene && Summary"_s);
    std::unique_ptr<QMenu> cardMenu(MemorySceneView::createCardMenu(*item(kept.uuid), nullptr));
    EXPECT_EQ(DrawnText::shortcutMarks(cardMenu.get()), QStringList());
    // Asks the menu for the style options it would paint each entry with, so the colours can be
    // compared without drawing. The cast is needed because QMenu keeps initStyleOption()
    // protected; it relies on createCardMenu() returning a PopupMenu.
    for (QAction *action : cardMenu->actions()) {
        QStyleOptionMenuItem option;
        static_cast<PopupMenu *>(cardMenu.get())->initStyleOption(&option, action);
        const QString value = action->data().toString();
        if (value == u"archive"_s)
            EXPECT_EQ(option.palette.color(QPalette::Text), Pal::meta());
        else if (value == u"edit"_s)
            EXPECT_EQ(option.palette.color(QPalette::Text), Pal::text());
    }

    // The card dialog: scene chips by display name, the submit button
    // "Supersede & Activate" with its "&".
    QCoro::Task<> editing = view.editItem(*item(kept.uuid));
    MemoryItemDialog *dialog = itemDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList chips;
    // The chips are gathered first and checked as a set of names, so their order does not matter,
    // and a failure prints them all.
    for (const MemoryChip *chip : dialog->sceneChips())
        chips.append(chip->text());
    EXPECT_TRUE(chips.contains(u"Reading"_s) && chips.contains(u"Writing"_s)) << chips.join(u", "_s).toStdString();
    EXPECT_FALSE(chips.contains(u"阅读"_s));
    // The edit is cancelled and its task finished before superseding starts, so that itemDialog()
    // finds the second dialog and not the first.
    dialog->reject();
    TestCoro::wait(std::move(editing));
    QCoro::Task<> superseding = view.supersedeItem(*item(kept.uuid));
    dialog = itemDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DrawnText::shortcutMarks(dialog), QStringList());
    EXPECT_EQ(dialog->submitButton()->text(), u"Supersede && Activate"_s);
    dialog->reject();
    TestCoro::wait(std::move(superseding));
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// The outside MCP script proposes a card into the library file the home
// screen has open; after the next reload the scene page shows it as pending
// and the user approves it.
TEST_F(MemoryScenePageTest, ACardProposedByTheMcpScriptIsApprovedOnThePage)
{
    const MemoryScene deep = scene(u"Deep Work"_s);
    const MemoryItem old = card(deep, u"Old habit"_s);
    // This test shows the whole home window, which has a scene page of its own, so the fixture's
    // host is not needed.
    host.reset();
    DesktopHome home;
    home.resize(1180, 780);
    home.show();
    // The home screen has to know the scene before it can be selected, hence a reload first.
    TestCoro::wait(home.state().reload(false));
    home.memoryScenes().selectMemoryScene(deep.uuid);
    MemorySceneView *view = home.memorySceneView();
    ASSERT_TRUE(view->isVisibleTo(&home));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->loading(); }, 30000));

    const QString script = McpInstaller::installScript(m_dir.path(), McpInstaller::scriptAssetPath());
    QProcess server;
    // Needs a python3 that can be found on the path; without one waitForStarted() fails and ends
    // the test.
    server.setProgram(u"python3"_s);
    server.setArguments({script});
    server.start();
    ASSERT_TRUE(server.waitForStarted(30000));
    int id = 0;
    // Sends one request as a single line and reads one line back. Each call uses a new id. A
    // timeout gives an empty object, which the caller must treat as a failure.
    const auto ask = [&](const QString &method, const QJsonObject &params) {
        const QJsonObject message{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, ++id}, {u"method"_s, method}, {u"params"_s, params}};
        server.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        // Data can arrive in pieces, so one readiness signal does not promise a full answer; the
        // loop goes on until a whole line is there to parse.
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(30000))
                return QJsonObject();
        }
        return QJsonDocument::fromJson(server.readLine()).object();
    };
    // The protocol opens with this handshake, so it goes out before the tool call; its answer is
    // not examined.
    ask(u"initialize"_s, QJsonObject{{u"protocolVersion"_s, u"2025-03-26"_s},
                                     {u"capabilities"_s, QJsonObject()},
                                     {u"clientInfo"_s, QJsonObject{{u"name"_s, u"test"_s}, {u"version"_s, u"1"_s}}}});
    const QJsonObject answer = ask(
        u"tools/call"_s,
        QJsonObject{{u"name"_s, u"propose_memory_item"_s},
                    {u"arguments"_s, QJsonObject{{u"scene"_s, deep.slug},
                                                 {u"kind"_s, u"principle"_s},
                                                 {u"title"_s, u"Protect the mornings"_s},
                                                 {u"rationale"_s, u"Said three times this week"_s},
                                                 {u"source_agent"_s, u"claude-code"_s},
                                                 {u"replaces"_s, old.uuid}}}});
    // The default is true, so an empty answer after a timeout, or a reply without the flag, counts
    // as an error instead of passing unnoticed.
    ASSERT_FALSE(answer[u"result"_s][u"isError"_s].toBool(true)) << QJsonDocument(answer).toJson().toStdString();
    // Closing the input tells the script that no more requests will come, so it can leave its
    // reading loop and exit by itself; the exit code is then checked.
    server.closeWriteChannel();
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();

    // Nothing shows until the home screen reads its lists again.
    EXPECT_TRUE(view->findChildren<QWidget *>(u"pendingRow"_s).isEmpty());
    // The reload brings in the new pending count, and the page answers by reading its cards again.
    // That second step ends later, so the row is polled for.
    TestCoro::wait(home.state().reload());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *row : view->findChildren<QWidget *>(u"pendingRow"_s)) {
                if (row->isVisibleTo(view))
                    return true;
            }
            return false;
        },
        5000));
    QPushButton *approve = nullptr;
    // Hidden buttons of an earlier layout may still be children of the page, so the one clicked
    // has to be visible.
    for (QPushButton *button : view->findChildren<QPushButton *>(u"pendingApprove"_s)) {
        if (button->isVisibleTo(view))
            approve = button;
    }
    ASSERT_NE(approve, nullptr);
    approve->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.toast().message() == u"已采纳进「Deep Work」"_s; }, 30000));

    // The last argument includes cards that are no longer active, without which the replaced one
    // would be missing from the map and read as a default card.
    const QList<MemoryItem> cards = TestCoro::wait(MemoryStore::listMemoryItems(db(), deep.uuid, true));
    QMap<QString, MemoryItem> byTitle;
    for (const MemoryItem &c : cards)
        byTitle.insert(c.title, c);
    EXPECT_EQ(byTitle[u"Protect the mornings"_s].status, MemoryItemStatus::Active);
    EXPECT_EQ(byTitle[u"Protect the mornings"_s].source, u"claude-code"_s);
    EXPECT_EQ(byTitle[u"Old habit"_s].status, MemoryItemStatus::Superseded);
    // The sidebar's counts follow through the home reload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.state().lists().activeMemoryScene()->pendingCount == 0; }, 30000));
    // One card went in and one went out: the approved card is active and the old one superseded,
    // so the count is 1, not 2.
    EXPECT_EQ(home.state().lists().activeMemoryScene()->activeCount, 1);
}
