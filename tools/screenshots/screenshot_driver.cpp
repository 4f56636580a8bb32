// Starts the application the way the host program does, in a window of the
// program's size, on the library under $HOME (a few notes are written into it
// when it is empty), then brings up each state worth looking at in the dark
// and the light theme and saves the screen as PNG files:
//
//     tessaline-screenshots <folder> [zh|en]
//
// Meant for a private HOME under Xvfb (scripts/screenshots.sh sets both up).
#include "app/app_start.h"
#include "app/data/note_doc.h"
#include "app/data/notes_db.h"
#include "app/data/sqlite_connection.h"
#include "app/data/trash_store.h"
#include "app/host_link.h"
#include "app/ui/app_locale.h"
#include "app/ui/app_theme.h"
#include "app/ui/desktop/desktop_home.h"
#include "app/ui/desktop/desktop_settings_dialog.h"
#include "app/ui/desktop/import_file_dialog.h"
#include "app/ui/desktop/note_list_actions.h"
#include "app/ui/desktop/note_list_model.h"
#include "app/ui/desktop/note_list_pane.h"
#include "app/ui/desktop/note_list_view.h"
#include "app/ui/trash_page.h"
#include "channel/app_host.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

constexpr QPoint kWindowAt{40, 10};
constexpr QSize kWindowSize{1180, 780};

// The host program's side of the binding: the root view fills one window.
class ScreenshotHost final : public AppHost {
public:
    ScreenshotHost()
    {
        m_window.setWindowTitle(QStringLiteral("Tessaline"));
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_window.setGeometry(QRect(kWindowAt, kWindowSize));
        m_window.show();
    }
    ChannelMessenger *messenger() override { return &m_messenger; }
    PlatformViewRegistry *viewRegistry() override { return &m_views; }
    void setRootView(QWidget *root) override { m_window.layout()->addWidget(root); }
    QWidget &window() { return m_window; }

private:
    QWidget m_window;
    ChannelMessenger m_messenger;
    PlatformViewRegistry m_views{&m_messenger};
};

DocBlock todo(const QString &text, bool checked, bool bold = false)
{
    DocBlock block{.kind = BlockKind::Todo, .checked = checked, .text = text};
    if (bold)
        block.bold = {BoldRange{0, text.size()}};
    return block;
}

// Makes a trashed note look deleted `days` earlier. Not a coroutine: the
// job's closure must not be a temporary that lives across a suspension.
QCoro::Task<> moveDeletionBack(NotesDb &db, const QString &uuid, int days)
{
    const qint64 ms = qint64(days) * 86'400'000;
    return db.run([uuid, ms](SqliteConnection &c) {
        c.execute(QStringLiteral("UPDATE notes SET deleted_at = deleted_at - ? WHERE uuid = ?"), {ms, uuid});
    });
}

// What an empty library is given: a memo of ticked and open to-dos among
// plain, bullet and numbered lines, and two more notes to fill the list.
QCoro::Task<> prepareLibrary(NotesDb &db)
{
    if (!(co_await db.list()).isEmpty())
        co_return;
    co_await db.insert(QStringLiteral("Reading list #books\nThe Dispossessed, then Piranesi."));
    CreateDocOptions options;
    co_await db.createDoc(QStringLiteral("# Trip notes\n\nTrains, rooms and a map of the old town."), options);
    const NoteDoc doc({
        DocBlock{.text = QStringLiteral("Weekend plans")},
        todo(QStringLiteral("Buy groceries for the week"), true),
        todo(QStringLiteral("Call the plumber"), true, true),
        todo(QStringLiteral("Water the plants #home"), false),
        todo(QStringLiteral("Pay the electricity bill"), false, true),
        DocBlock{.text = QStringLiteral("Packing for the trip:")},
        DocBlock{.kind = BlockKind::Bullet, .text = QStringLiteral("Rain jacket and boots")},
        DocBlock{.kind = BlockKind::Bullet, .text = QStringLiteral("Chargers")},
        DocBlock{.kind = BlockKind::Ordered, .text = QStringLiteral("Book the train")},
        DocBlock{.kind = BlockKind::Ordered, .text = QStringLiteral("Print the tickets")},
    });
    co_await db.insert(doc.join(true), doc);

    // The trash: a Space, an article and two memos, one of them deleted 27
    // days ago so that its few remaining days show.
    const Project archive = co_await db.createProject(QStringLiteral("Archive 2025"), QString(),
                                                      QStringLiteral("Old client work and receipts"));
    co_await db.deleteProject(archive.uuid);
    const Note talk =
        co_await db.createDoc(QStringLiteral("# Conference talk draft\n\nOpening: why small notes beat big plans.\n\n"
                                             "## Outline\n\n- The problem\n- Three habits\n- What to try on Monday\n"),
                              options);
    co_await TrashStore::deleteNote(db, talk);
    const Note shopping = co_await db.insert(QStringLiteral("Old shopping list\nmilk, eggs, coffee beans"));
    co_await TrashStore::deleteNote(db, shopping);
    const Note parcel = co_await db.insert(QStringLiteral("Pick up the parcel before Friday"));
    co_await TrashStore::deleteNote(db, parcel);
    co_await moveDeletionBack(db, parcel.uuid, 27);
}

class ScreenshotDriver {
public:
    ScreenshotDriver(QString folder, QString language)
        : m_folder(std::move(folder))
        , m_language(std::move(language))
    {
    }

    QCoro::Task<int> run()
    {
        co_await NotesDb::instance().open();
        co_await prepareLibrary(NotesDb::instance());
        HostLink::install(&m_host);
        co_await appMain();
        m_home = m_host.window().findChild<DesktopHome *>();
        if (!m_home)
            co_return fail("the home screen did not appear");
        AppLocale::instance().setLanguage(m_language == QLatin1String("en") ? AppLanguage::En : AppLanguage::Zh);
        co_await m_home->state().reload(false);
        m_pane = qobject_cast<NoteListPane *>(m_home->noteListPane());
        const std::optional<Note> memo = findNote(QStringLiteral("Weekend plans"));
        if (!m_pane || !memo)
            co_return fail("the prepared memo is not listed");

        for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
            const QString theme = mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            AppTheme::instance().setMode(mode);
            m_home->state().selectNote(*memo);
            co_await settle();
            save(theme + QStringLiteral("-memo-todos"));
            co_await rowMenu(*memo, theme);
            co_await confirmDialog(*memo, theme);
            co_await tooltip(theme);
            co_await importDialog(theme);
            co_await settingsDialog(theme);
        }
        co_return m_failed ? 1 : 0;
    }

private:
    std::optional<Note> findNote(const QString &title) const
    {
        for (const Note &note : m_home->state().lists().visibleNotes()) {
            if (note.title == title)
                return note;
        }
        return std::nullopt;
    }

    QCoro::Task<> settle() { co_await QCoro::sleepFor(450ms); }

    // The row's menu, opened the way a secondary click opens it.
    QCoro::Task<> rowMenu(const Note &note, const QString &theme)
    {
        NoteListView *view = m_pane->listView();
        const int row = view->noteModel()->rowOf(note.uuid);
        const QRect rect = view->visualRect(view->noteModel()->index(row));
        const QPoint at = view->viewport()->mapToGlobal(rect.center());
        QTimer::singleShot(0, view, [view, row, at] { Q_EMIT view->menuRequested(row, at); });
        co_await settle();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            fail("the row menu did not open");
            co_return;
        }
        // The pointer rests on the first item, as it would after a click.
        menu->setActiveAction(menu->actions().value(0));
        co_await settle();
        save(theme + QStringLiteral("-row-menu"));
        menu->close();
        co_await settle();
    }

    QCoro::Task<> confirmDialog(const Note &note, const QString &theme)
    {
        QCoro::Task<> asking = m_pane->listActions().deleteNote(note);
        co_await settle();
        QDialog *dialog = nullptr;
        for (QDialog *open : m_home->window()->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                dialog = open;
        }
        if (!dialog) {
            fail("the confirmation dialog did not open");
            co_return;
        }
        save(theme + QStringLiteral("-confirm-dialog"));
        dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        co_await std::move(asking);
        co_await settle();
    }

    QCoro::Task<> tooltip(const QString &theme)
    {
        QWidget *button = m_pane->findChild<QWidget *>(QStringLiteral("NewMemoButton"));
        QWidget *tipped = nullptr;
        for (QWidget *widget : m_home->findChildren<QWidget *>()) {
            if (widget->isVisible() && !widget->toolTip().isEmpty()) {
                tipped = widget;
                break;
            }
        }
        if (!tipped || !button) {
            fail("no widget with a tool tip");
            co_return;
        }
        QToolTip::showText(tipped->mapToGlobal(QPoint(tipped->width() / 2, tipped->height())), tipped->toolTip(),
                           tipped);
        co_await settle();
        save(theme + QStringLiteral("-tooltip"));
        QToolTip::hideText();
        co_await settle();
    }

    QCoro::Task<> importDialog(const QString &theme)
    {
        QFileDialog *dialog = createImportDialog(m_home);
        dialog->open();
        co_await settle();
        save(theme + QStringLiteral("-import-dialog"));
        dialog->reject();
        dialog->deleteLater();
        co_await settle();
    }

    // The settings dialog on its General tab, then on the trash with a Space
    // and with an article selected.
    QCoro::Task<> settingsDialog(const QString &theme)
    {
        QCoro::Task<> open = m_home->openSettings(DesktopSettingsTab::General, AgentPanelTab::Rules);
        co_await settle();
        auto *dialog = m_host.window().findChild<DesktopSettingsDialog *>();
        if (!dialog) {
            fail("the settings dialog did not open");
            co_return;
        }
        save(theme + QStringLiteral("-settings-general"));
        dialog->selectTab(DesktopSettingsTab::Trash);
        auto *trash = dynamic_cast<TrashPage *>(dialog->page());
        // The first load purges and reads the whole trash: give it time.
        for (int i = 0; i < 20 && trash && trash->state().screen() == TrashPageState::Screen::Loading; ++i)
            co_await settle();
        co_await settle();
        if (!trash || trash->state().screen() != TrashPageState::Screen::Lists) {
            fail(qPrintable(QStringLiteral("the trash did not list its items (screen %1, %2)")
                                .arg(trash ? int(trash->state().screen()) : -1)
                                .arg(trash ? trash->state().loadError() : QString())));
        } else {
            save(theme + QStringLiteral("-settings-trash-space"));
            for (const Note &note : trash->state().notes()) {
                if (note.kind == NoteKind::Doc)
                    trash->select(TrashRules::noteKey(note.uuid));
            }
            co_await settle();
            save(theme + QStringLiteral("-settings-trash-article"));
        }
        dialog->closeButton()->click();
        co_await std::move(open);
        co_await settle();
    }

    void save(const QString &name)
    {
        const QString path = QDir(m_folder).filePath(m_language + QLatin1Char('-') + name + QStringLiteral(".png"));
        // The whole screen: popup menus and tool tips are windows of their own.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        if (!shot.save(path))
            fail(qPrintable(QStringLiteral("cannot write ") + path));
        else
            std::printf("%s\n", qPrintable(path));
    }

    int fail(const char *why)
    {
        std::fprintf(stderr, "screenshots: %s\n", why);
        m_failed = true;
        return 1;
    }

    QString m_folder;
    QString m_language;
    ScreenshotHost m_host;
    DesktopHome *m_home = nullptr;
    NoteListPane *m_pane = nullptr;
    bool m_failed = false;
};

QCoro::Task<> runAndQuit(ScreenshotDriver &driver)
{
    const int code = co_await driver.run();
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    // Progress shows as it happens, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tessaline-screenshots <folder> [zh|en]\n");
        return 2;
    }
    QDir().mkpath(args.at(1));
    ScreenshotDriver driver(args.at(1), args.value(2, QStringLiteral("zh")));
    QTimer::singleShot(0, [&driver] { runAndQuit(driver); });
    return app.exec();
}
