// Starts the application the way the host program does, on the library
// under $HOME (a document, a mind map and an agent's proposal for it are
// written into it when it is empty), and saves each dialog as it opens over
// the real window — the export dialog, the proposal review, the context
// preview, the persona picker, the AI settings and the Add Device card after
// a typed address was tried — and the editor's header with the sidebar
// shown, at the window's usual size (1180 x 780) and at its smallest
// (940 x 600), in the dark and the light theme:
//
//     tessaline-dialog-screenshots <folder> [zh|en]
//
// Meant for a private HOME under Xvfb (scripts/screenshots.sh --dialogs sets
// both up).
#include "app/app_start.h"
#include "app/common/credential_store.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/host_link.h"
#include "app/sync/sync_service.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/memory/memory_context_preview_dialog.h"
#include "app/ui/proposals/proposal_review_dialog.h"
#include "app/ui/export/export_dialog.h"
#include "app/ui/persona/mbti_picker_dialog.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/sync/pair_dialog.h"
#include "tests/sync/sync_service_fakes.h"
#include "tools/screenshots/screenshot_host.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <functional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr QSize kSmallest{940, 600};

const char *const kGuide = "# Field guide to the orchard\n\nA short guide to the **orchard survey**.\n\n"
                           "## Walking the rows\n\n1. Start at the north gate.\n2. Count the trees in each row.\n\n"
                           "> Rows planted after 2019 are not on the old map.\n";
const char *const kMap = "# Garden year\n\n- Spring\n  - Sow tomatoes\n  - Prune the apple trees\n- Summer\n"
                         "  - Water\n";
const char *const kProposedMap = "# Garden year\n\n- Spring\n  - Sow tomatoes\n  - Prune the apple trees\n"
                                 "- Summer\n  - Water\n  - Harvest beans\n- Autumn\n  - Compost\n  - Order seeds\n";

// A document, a mind map and an agent's proposal that grows the map.
QCoro::Task<> prepareLibrary(NotesDb &db)
{
    if (!(co_await db.list()).isEmpty())
        co_return;
    CreateDocOptions options;
    co_await db.createDoc(QString::fromUtf8(kGuide), options);
    options.kind = NoteKind::Mindmap;
    const Note map = co_await db.createDoc(QString::fromUtf8(kMap), options);
    // As the agents' script leaves a proposal.
    SqliteConnection file;
    file.openFile(QDir(db.root()).filePath(u"tessaline.db"_s));
    file.execute(u"INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                 u"proposed_content, source_agent, set_as_main, status, created_at) "
                 u"VALUES ('screenshot-map', '', ?, 'mindmap', 'Garden year', 'Adds the autumn jobs', ?, "
                 u"'claude', 0, 'pending', 1)"_s,
                 {map.uuid, QString::fromUtf8(kProposedMap)});
}

class DialogScreenshots {
public:
    DialogScreenshots(QString folder, QString language)
        : m_folder(std::move(folder))
        , m_language(std::move(language))
    {
        CredentialStore::setInstance(&m_secrets);
        // The Add Device card looks for devices through a stand-in: nothing
        // is sent into the network.
        SyncService::Parts parts = SyncService::Parts::standard();
        parts.httpPort = 0;
        parts.httpAddress = QHostAddress::LocalHost;
        parts.makeDiscovery = [](const QString &id, const QString &name, int port) {
            return std::make_shared<FakeDiscovery>(id, name, port);
        };
        m_sync = std::make_unique<SyncService>(std::move(parts));
    }
    ~DialogScreenshots() { CredentialStore::setInstance(nullptr); }

    QCoro::Task<int> run()
    {
        co_await NotesDb::instance().open();
        co_await prepareLibrary(NotesDb::instance());
        HostLink::install(&m_host);
        m_host.installExport();
        co_await appMain();
        m_home = m_host.window().findChild<DesktopHome *>();
        if (!m_home)
            co_return fail("the home screen did not appear");
        AppLocale::instance().setLanguage(m_language == u"en"_s ? AppLanguage::En : AppLanguage::Zh);
        co_await m_home->state().reload(false);
        m_scenes = co_await MemoryStore::listMemoryScenes(NotesDb::instance());
        if (m_scenes.isEmpty())
            co_return fail("no memory scene");

        for (const QSize window : {kWindowSize, kSmallest}) {
            m_host.window().resize(window);
            m_size = QString::number(window.width()) + u'x' + QString::number(window.height());
            for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
                m_theme = mode == ThemeMode::Dark ? u"dark"_s : u"light"_s;
                AppTheme::instance().setMode(mode);
                co_await header();
                co_await shoot(u"export"_s, [this] {
                    return showExportDialog(m_home, QString::fromUtf8(kGuide), u"Field guide to the orchard"_s);
                });
                co_await shoot(u"proposal-review"_s, [this]() -> QCoro::Task<> {
                    co_await showProposalReviewDialog(m_home, std::nullopt, std::nullopt);
                });
                co_await shoot(u"context-preview"_s, [this] {
                    return showMemoryContextPreviewDialog(m_home, {}, m_scenes.first());
                });
                co_await shoot(u"persona-picker"_s, [this]() -> QCoro::Task<> {
                    co_await showMbtiPickerDialog(m_home, u"INFP"_s);
                });
                co_await shoot(u"ai-settings"_s, [this]() -> QCoro::Task<> { co_await showAiSettingsDialog(m_home); });
                co_await addDevice();
            }
        }
        co_return fail.any() ? 1 : 0;
    }

private:
    // Painting catches up with the last change.
    static QCoro::Task<> settle() { co_await QCoro::sleepFor(400ms); }

    ModalBarrier *shownBarrier()
    {
        for (ModalBarrier *barrier : m_host.window().findChildren<ModalBarrier *>()) {
            if (barrier->isVisible() && barrier->card())
                return barrier;
        }
        return nullptr;
    }

    QCoro::Task<ModalBarrier *> barrierShown()
    {
        for (int i = 0; i < 50 && !shownBarrier(); ++i)
            co_await QCoro::sleepFor(100ms);
        co_return shownBarrier();
    }

    // Opens a dialog, saves it once its content has come, and closes it.
    QCoro::Task<> shoot(const QString &name, std::function<QCoro::Task<>()> open)
    {
        QCoro::Task<> opened = open();
        ModalBarrier *barrier = co_await barrierShown();
        if (!barrier) {
            fail(qPrintable(name + u" did not open"_s));
            co_return;
        }
        co_await settle();
        co_await settle();
        save(name);
        if (auto *dialog = qobject_cast<QDialog *>(barrier->card()))
            dialog->reject();
        co_await std::move(opened);
        co_await settle();
    }

    // The Add Device card after an address nothing answers at was tried.
    QCoro::Task<> addDevice()
    {
        QCoro::Task<std::optional<QString>> opened = runPairDialog(m_home, *m_sync);
        auto *pairing = qobject_cast<PairDialog *>(co_await barrierShown());
        if (!pairing) {
            fail("the Add Device card did not open");
            co_return;
        }
        for (int i = 0; i < 50 && pairing->isScanning(); ++i)
            co_await QCoro::sleepFor(100ms);
        pairing->setManualOpen(true);
        pairing->addressField()->setText(u"127.0.0.1:1"_s);
        co_await pairing->connectManual();
        co_await settle();
        save(u"add-device"_s);
        pairing->finish(std::nullopt);
        co_await std::move(opened);
        co_await settle();
    }

    // The document in its editor, the sidebar shown.
    QCoro::Task<> header()
    {
        for (const Note &note : m_home->state().lists().visibleNotes()) {
            if (note.title == u"Field guide to the orchard"_s)
                m_home->state().selectNote(note);
        }
        co_await settle();
        save(u"editor-header"_s);
    }

    void save(const QString &name)
    {
        const QString path = QDir(m_folder).filePath(m_language + u'-' + m_size + u'-' + m_theme + u'-' + name + u".png"_s);
        // The screen as shown, cut to the window.
        if (!saveScreen(path, m_host.window().geometry()))
            fail(qPrintable(u"cannot write "_s + path));
    }

    QString m_folder;
    QString m_language;
    QString m_size;
    QString m_theme;
    MemoryCredentialStore m_secrets;
    std::unique_ptr<SyncService> m_sync;
    ScreenshotHost m_host;
    DesktopHome *m_home = nullptr;
    QList<MemoryScene> m_scenes;
    FailureLog fail{"dialog screenshots"};
};

} // namespace

int main(int argc, char **argv)
{
    return runScreenshotTool<DialogScreenshots>(argc, argv, "tessaline-dialog-screenshots");
}
