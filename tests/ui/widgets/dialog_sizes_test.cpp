/*
 * Opens the dialogs listed in dialogs() one after another over a real home window, once for each
 * window size and language, and checks each card against the size its rule gives. SetUp fills a
 * store, a folder and a sync service so that the dialogs have data, then shows the home. The test
 * body opens a dialog, waits for its barrier, recomputes the expected size until the card matches
 * it, looks for widgets that stick out, and closes the dialog so that its coroutine ends before
 * the next one starts.
 */
#include "app/common/credential_store.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/sqlite_connection.h"
#include "app/sync/sync_service.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/sync/clip_approval_dialog.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/shell/link_local_docs_dialog.h"
#include "app/ui/memory/memory_bootstrap_dialog.h"
#include "app/ui/memory/memory_context_preview_dialog.h"
#include "app/ui/sync/pair_confirm_dialog.h"
#include "app/ui/spaces/project_dialog.h"
#include "app/ui/proposals/proposal_review_dialog.h"
#include "app/ui/export/export_dialog.h"
#include "app/ui/persona/mbti_picker_dialog.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/memory/memory_scene_dialog.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/sync/pair_dialog.h"
#include "app/ui/reader/pdf_import_dialog.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/sync_service_fakes.h"
#include "tests/ui/home_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The window the application opens in, and the smallest it allows.
struct WindowCase {
    QSize window;
    AppLanguage language;
};

// What a dialog's height follows: the window (its rule gives both sides), its
// content at the width the rule gives, or the content of the scrolling area
// that fills it.
enum class Height { Rule, Content, ScrolledContent };

struct DialogCase {
    const char *name;
    // Starts the dialog the way the application does, over the home screen.
    std::function<QCoro::Task<>(DesktopHome &home)> open;
    // The size its rule gives in a window of this size (the height is the
    // content's when it follows the content).
    std::function<QSize(QSize window, const QWidget &card)> rule;
    Height height = Height::Rule;
    // The content's height is shown up to this share of the window's height
    // and this many pixels; a taller content scrolls.
    double heightShare = 1.0;
    // The default is Qt's largest widget size, so a case that leaves it alone has no pixel limit
    // of its own.
    int mostHeight = QWIDGETSIZE_MAX;
};

// The room the modal frame keeps to the window's edges.
constexpr int kMargin = 16;

// Takes each side separately as the smaller of the wanted size and the window less both margins. A
// 960x650 card in a 940x600 window becomes 908x568.
QSize upTo(QSize most, QSize window)
{
    return most.boundedTo(window - QSize(2 * kMargin, 2 * kMargin));
}

// The height a card's content asks at a width (inside a scrolled card: the
// scrolled content's, within the card's one-pixel border).
int contentHeight(const QWidget &card, int width, Height height)
{
    if (height == Height::ScrolledContent) {
        // Needs a card that holds a scroll area with a widget set, as neither pointer is checked.
        // The border takes one pixel from each side, so a 440 wide card has its content measured
        // at 438, and the top and bottom borders are added back to the height.
        const QWidget *content = card.findChild<QScrollArea *>()->widget();
        return content->heightForWidth(width - 2) + 2;
    }
    return card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height();
}

// Visible widgets of card that stick out of the widget holding them; the
// content of a scrolling area is left to the area.
QStringList clippedIn(const QWidget &card)
{
    QStringList clipped;
    for (const QWidget *widget : card.findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if the card did, which leaves out hidden
        // pages. A child that is a window of its own has screen coordinates, so comparing it with
        // its parent's rectangle would mean nothing.
        if (!widget->isVisibleTo(&card) || widget->isWindow())
            continue;
        bool scrolled = false;
        // Climbs from the widget towards the card. An ancestor that is the viewport of its own
        // parent means the widget lies in scrolled content, where being outside the visible part
        // is normal.
        for (const QWidget *up = widget->parentWidget(); up && up != &card; up = up->parentWidget()) {
            if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up->parentWidget());
                area && area->viewport() == up)
                scrolled = true;
        }
        if (scrolled)
            continue;
        // geometry() is in the parent's coordinates, so it is compared with the direct parent's
        // own rectangle and not with the card's.
        const QRect inside = widget->parentWidget()->rect();
        if (!inside.contains(widget->geometry())) {
            // QDebug writes into the string just appended to the list, so the description ends up
            // in the result instead of the log.
            QDebug(&clipped.emplaceBack()).nospace()
                << widget->metaObject()->className() << " " << widget->objectName() << " " << widget->geometry()
                << " in " << widget->parentWidget()->metaObject()->className() << " " << inside;
        }
    }
    return clipped;
}

// Every dialog of the application, each through the function that opens
// it, with a store that gives it something to show.
class DialogSizesTest : public HomeFixture, public testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        CredentialStore::setInstance(&secrets);
        ASSERT_TRUE(m_folder.isValid());
        QFile file(QDir(m_folder.path()).filePath(u"notes.md"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer written out, when SetUp returns, which is before the
        // dialog for local docs is pointed at this folder.
        file.write("# Notes\n");
        // Pairing looks for devices through a stand-in: nothing leaves this
        // machine.
        SyncService::Parts parts = SyncService::Parts::standard();
        parts.deviceName = []() -> QCoro::Task<QString> { co_return u"This computer"_s; };
        parts.httpPort = 0;
        parts.httpAddress = QHostAddress::LocalHost;
        parts.makeDiscovery = [](const QString &id, const QString &name, int port) {
            return std::make_shared<FakeDiscovery>(id, name, port);
        };
        sync = std::make_unique<SyncService>(std::move(parts));

        // The pending proposal inserted below targets this map and adds an Autumn branch to it.
        // The review dialog has a mind map to show because of it, and the test body waits for that
        // view.
        const Note map = doc(u"# Garden\n\n- Spring\n  - Sow"_s, QString(), NoteKind::Mindmap);
        SqliteConnection connection;
        connection.openFile(QDir(m_dir.path()).filePath(u"tessaline.db"_s));
        // Written as plain SQL, so the column list has to keep up with the proposals table. The
        // two placeholders are the target note and the proposed content, in that order.
        connection.execute(u"INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                           u"proposed_content, source_agent, set_as_main, status, created_at) "
                           u"VALUES ('p1', '', ?, 'mindmap', 'Garden', 'Adds autumn', ?, 'claude', 0, 'pending', 1)"_s,
                           {map.uuid, u"# Garden\n\n- Spring\n  - Sow\n- Autumn\n  - Harvest"_s});
        space(u"Research"_s);
        scenes = TestCoro::wait(MemoryStore::listMemoryScenes(db()));
        // The context preview case takes scenes.first(), which must not be called on an empty
        // list.
        ASSERT_FALSE(scenes.isEmpty());

        // The language is chosen before the home is built, so that its texts are made in the
        // language of the case from the start.
        AppLocale::instance().setValue(GetParam().language);
        AppLocale::instance().syncWithPlatform();
        home = std::make_unique<DesktopHome>();
        home->resize(GetParam().window);
        home->show();
        QApplication::setActiveWindow(home.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(home.get()));
        // The space dialog is given the project list held by the home's state, so the state is
        // loaded before any dialog opens.
        TestCoro::wait(home->state().reload(false));
        // The expected sizes are computed from the window size of the case, not from the home's
        // real one. If the home had been given another size, every later comparison would fail for
        // a misleading reason.
        ASSERT_EQ(home->size(), GetParam().window);
    }

    void TearDown() override
    {
        // The home goes first, while the sync service and the credentials its widgets may use
        // still exist. Deletions that were only scheduled are carried out next, and the service is
        // released after them. This also runs when SetUp stopped at a failed assertion, where
        // resetting an empty pointer does nothing.
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sync.reset();
        CredentialStore::setInstance(nullptr);
        HomeFixture::TearDown();
    }

    // Gives the barrier that is visible and already has its card, or null while there is none; the
    // test polls it until one appears. The visibility check skips a barrier that was answered but
    // not yet deleted.
    ModalBarrier *shownBarrier() const
    {
        for (ModalBarrier *barrier : home->findChildren<ModalBarrier *>()) {
            if (barrier->isVisible() && barrier->card())
                return barrier;
        }
        return nullptr;
    }

    // Some of the functions in the list capture the fixture, so the list must not be used after
    // the fixture is gone.
    QList<DialogCase> dialogs()
    {
        const auto fill = [](QSize most) {
            return [most](QSize window, const QWidget &) { return upTo(most, window); };
        };
        // The height of 0 is never compared: the cases using this rule follow their content, and
        // the test body replaces the height. The width is the wanted one unless the window is too
        // narrow, so 540 stays 540 in a 940 wide window, where 908 is available.
        const auto column = [](int width, int inset = kMargin) {
            return [width, inset](QSize window, const QWidget &) {
                return QSize(std::min(width, window.width() - 2 * inset), 0);
            };
        };
        // The confirmations are as wide as their texts within 380 … 460.
        const auto confirmation = [](QSize, const QWidget &card) {
            return QSize(std::clamp(card.sizeHint().width(), 380, 460), 0);
        };
        return {
            {"confirm",
             [](DesktopHome &home) -> QCoro::Task<> {
                 // The wrapper awaits the dialog and drops its answer, so that dialogs with
                 // different results all fit the one Task<> type of the open function.
                 co_await showConfirmDialog(&home, {.title = u"Delete this note?"_s,
                                                    .body = u"It goes to the trash."_s,
                                                    .actionText = u"Delete"_s});
             },
             confirmation, Height::Content},
            {"export",
             [](DesktopHome &home) { return showExportDialog(&home, u"# Orchard\n\nRows and trees."_s, u"Orchard"_s); },
             [](QSize window, const QWidget &) {
                 // In a 940x600 window this gives 844x504. In 1180x780 the width of 1084 is cut to
                 // 980, while the height is 684.
                 return QSize(std::clamp(window.width() - 96, 560, 980), std::clamp(window.height() - 96, 460, 900));
             }},
            {"proposal review",
             [](DesktopHome &home) -> QCoro::Task<> { co_await showProposalReviewDialog(&home, {}, {}); },
             fill({960, 650})},
            {"context preview",
             [this](DesktopHome &home) { return showMemoryContextPreviewDialog(&home, {}, scenes.first()); },
             fill({640, 560})},
            {"persona picker",
             [](DesktopHome &home) -> QCoro::Task<> { co_await showMbtiPickerDialog(&home, u"INTJ"_s); },
             fill({660, 620})},
            {"AI settings",
             [](DesktopHome &home) -> QCoro::Task<> { co_await showAiSettingsDialog(&home); }, column(460),
             Height::Content},
            {"add device",
             [this](DesktopHome &home) -> QCoro::Task<> { co_await runPairDialog(&home, *sync); }, column(440, 20),
             Height::ScrolledContent, 0.82},
            {"settings",
             [](DesktopHome &home) { return home.openSettings(DesktopSettingsTab::General, AgentPanelTab::Rules); },
             [](QSize window, const QWidget &) {
                 // In a 940x600 window this gives 884x536. In 1180x780 both upper limits apply and
                 // the result is 920x650.
                 return QSize(std::clamp(window.width() - 56, 620, 920), std::clamp(window.height() - 64, 460, 650));
             }},
            {"memory scene",
             [](DesktopHome &home) -> QCoro::Task<> { co_await showMemorySceneDialog(&home); }, column(460),
             Height::Content},
            {"memory card",
             [this](DesktopHome &home) -> QCoro::Task<> { co_await showMemoryItemDialog(&home, scenes); },
             column(540), Height::Content},
            {"space",
             [this](DesktopHome &home) -> QCoro::Task<> {
                 co_await showProjectDialog(&home, home.state().lists().projects());
             },
             column(420), Height::Content},
            {"link local docs",
             [this](DesktopHome &home) -> QCoro::Task<> {
                 co_await showLinkLocalDocsDialog(&home, {}, m_folder.path());
             },
             column(480), Height::Content, 1.0, 520},
            {"PDF import",
             [](DesktopHome &home) -> QCoro::Task<> { co_await showPdfImportDialog(&home, u"/tmp/paper.pdf"_s); },
             column(460), Height::Content},
            {"memory bootstrap",
             [this](DesktopHome &home) { return showMemoryBootstrapDialog(&home, scenes); }, fill({640, 650})},
            {"pairing request",
             [](DesktopHome &home) -> QCoro::Task<> {
                 co_await showPairConfirmDialog(&home, PairRequest{u"d1"_s, u"Lin's laptop"_s, u"127.0.0.1"_s,
                                                                   u"4821"_s});
             },
             confirmation, Height::Content},
            {"clip approval",
             [](DesktopHome &home) -> QCoro::Task<> {
                 co_await askClipApproval(&home, u"chrome-extension://abcdefghijklmnopabcdefghijklmnop"_s);
             },
             column(460), Height::Content},
        };
    }

    MemoryCredentialStore secrets;
    std::unique_ptr<SyncService> sync;
    QList<MemoryScene> scenes;
    QTemporaryDir m_folder;
    std::unique_ptr<DesktopHome> home;
};

TEST_P(DialogSizesTest, EveryDialogTakesTheSizeOfItsRuleAndShowsAllOfItsControls)
{
    const QSize window = GetParam().window;
    for (const DialogCase &dialog : dialogs()) {
        SCOPED_TRACE(dialog.name);
        // The coroutine stays suspended until the dialog is answered, so its task is kept here and
        // awaited at the end of the round.
        QCoro::Task<> opened = dialog.open(*home);
        ModalBarrier *barrier = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (barrier = shownBarrier()) != nullptr; }));
        // A QPointer turns null if the card is deleted, which could happen while the waits below
        // run the event loop.
        QPointer<QWidget> card = barrier->card();
        // Worked out anew at each call, because the content's height can change as data arrives
        // and the target moves with it.
        const auto expected = [&] {
            QSize size = dialog.rule(window, *card);
            if (dialog.height != Height::Rule) {
                // The smallest of four limits wins. In a 780 high window the add device case, with
                // its share of 0.82, may take 639 pixels, which is less than the 748 left by the
                // margins. Where the share is 1.0 the margins are the tighter of the two.
                size.setHeight(std::min({contentHeight(*card, size.width(), dialog.height), dialog.mostHeight,
                                         int(window.height() * dialog.heightShare), window.height() - 2 * kMargin}));
            }
            return size;
        };
        // What is read from the store or the disk arrives after opening.
        QTest::qWaitFor([&] { return card->size() == expected(); });
        // The result of the wait is not used: after a timeout this comparison fails and prints the
        // sizes.
        EXPECT_EQ(card->size(), expected()) << card->width() << "x" << card->height();
        EXPECT_TRUE(barrier->rect().contains(card->geometry())) << card->geometry().x() << "," << card->geometry().y();
        // Comparing with an empty list, rather than asking whether it is empty, makes a failure
        // print each widget that sticks out.
        EXPECT_EQ(clippedIn(*card), QStringList());

        if (auto *picker = qobject_cast<MbtiPickerDialog *>(card.data())) {
            // A tile can lie wholly inside its holder and still be squeezed narrower than its face
            // needs, which clippedIn does not notice.
            for (MbtiTile *tile : picker->tiles())
                EXPECT_GE(tile->width(), tile->minimumSizeHint().width()) << tile->profile().code.toStdString();
        }
        if (qobject_cast<ProposalReviewDialog *>(card.data())) {
            MindMapView *map = nullptr;
            // The view may be created and shown some time after the card, so it is looked up again
            // at each poll. After a timeout map can be null or still hidden, hence the check
            // before its height is read.
            EXPECT_TRUE(QTest::qWaitFor([&] { return (map = card->findChild<MindMapView *>()) && map->isVisible(); }));
            if (map)
                EXPECT_GE(map->height(), card->height() / 2) << "the proposed map shows";
        }

        // A card that is a QDialog is rejected directly; other cards are closed by Esc sent to the
        // barrier.
        if (auto *shown = qobject_cast<QDialog *>(card.data()))
            shown->reject();
        else
            QTest::keyClick(barrier, Qt::Key_Escape);
        // The opening coroutine has to finish before the scheduled deletions are run, since it may
        // still use the card. Running them here keeps the old card and barrier out of the next
        // round.
        TestCoro::wait(std::move(opened));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogSizesTest,
                         testing::Values(WindowCase{{1180, 780}, AppLanguage::Zh},
                                         WindowCase{{1180, 780}, AppLanguage::En},
                                         WindowCase{{940, 600}, AppLanguage::Zh},
                                         WindowCase{{940, 600}, AppLanguage::En}),
                         [](const testing::TestParamInfo<WindowCase> &info) {
                             // Gives names such as 940x600_en. gtest accepts only letters, digits
                             // and underscores here, and the names must differ from each other.
                             return std::to_string(info.param.window.width()) + "x" +
                                    std::to_string(info.param.window.height()) +
                                    (info.param.language == AppLanguage::En ? "_en" : "_zh");
                         });

} // namespace
