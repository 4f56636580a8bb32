/*
 * Drives the running application through a fixed sequence of areas, one Step at a time, and counts
 * what goes wrong. A Step carries the control, how to act on it and the condition that proves it
 * worked; perform acts, waits, and ends in either fail or save. Finders look widgets up afresh on
 * each call, because the interface rebuilds them as it changes. The step number and failure count
 * are shared by all areas, and run turns the count into the exit code. Anything reading the lists
 * needs m_home, which run sets once the application has started.
 */
#include "tools/walkthrough/new_user_walk.h"

#include "app/app_start.h"
#include "app/common/tr.h"
#include "app/host_link.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/settings/desktop_settings_dialog.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/document/doc_mode_button.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/shell/sidebar_toggle_button.h"
#include "app/ui/spaces/space_row.h"
#include "tools/walkthrough/drawn_checks.h"
#include "tools/walkthrough/ui_probe.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace UiProbe;

namespace {

// Words a stand-in would show instead of a feature.
bool looksLikeStandIn(const QString &message)
{
    // Both languages are listed because the walk can run in either.
    static const QStringList words{QStringLiteral("not available"), QStringLiteral("unavailable"),
                                   QStringLiteral("coming soon"), QStringLiteral("not implemented"),
                                   QStringLiteral("暂不可用"), QStringLiteral("即将推出"), QStringLiteral("尚未实现")};
    return std::any_of(words.begin(), words.end(),
                       [&](const QString &word) { return message.contains(word, Qt::CaseInsensitive); });
}

} // namespace

// Creates the documents folder if needed and overwrites files of the same names. A file that can't
// be opened is skipped silently, and its path is still returned.
SampleFiles writeSampleFiles()
{
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    folder.mkpath(QStringLiteral("."));
    const SampleFiles files{folder.filePath(QStringLiteral("sample.md")), folder.filePath(QStringLiteral("paper.pdf"))};
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(files.markdown, "# Sample\n\nA file to import.\n");
    // Only its name is read before the converter is asked for.
    write(files.pdf, "%PDF-1.4\n%%EOF\n");
    return files;
}

// Takes a widget already looked up, so call it when the control is on screen. A null widget is
// accepted here and reported later by perform.
Step press(QString name, QString control, QWidget *widget, QString feature, std::function<bool()> arrived,
           std::function<void(QWidget *)> act)
{
    return Step{std::move(name), std::move(control), widget, std::move(feature), std::move(arrived), std::move(act),
                false, {}};
}

// Leaves widget null and act empty: perform goes by find when it is set, and the press is a plain
// click.
Step pressFound(QString name, QString control, std::function<QWidget *()> find, QString feature,
                std::function<bool()> arrived)
{
    Step step = press(std::move(name), std::move(control), nullptr, std::move(feature), std::move(arrived));
    step.find = std::move(find);
    return step;
}

NewUserWalk::NewUserWalk(QString folder, ThemeMode theme, AppLanguage language)
    : m_folder(std::move(folder))
    , m_theme(theme)
    , m_language(language)
{
    // The private session has no Secret Service.
    CredentialStore::setInstance(&m_secrets);
}

// The store is a member of this object, so the global pointer must be cleared before it goes.
NewUserWalk::~NewUserWalk() { CredentialStore::setInstance(nullptr); }

QCoro::Task<int> NewUserWalk::run()
{
    m_samples = writeSampleFiles();
    HostLink::install(&m_host);
    m_host.installExport();
    m_host.installPaperReader();
    co_await appMain();
    m_home = m_host.window().findChild<DesktopHome *>();
    if (!m_home) {
        std::fprintf(stderr, "walk: the home screen did not appear\n");
        co_return 1;
    }
    AppTheme::instance().setMode(m_theme);
    AppLocale::instance().setLanguage(m_language);
    const std::function<bool()> loaded = [this] { return lists().loadedOnce(); };
    co_await waitFor(loaded);
    co_await settle();

    // The order matters, since later areas use what earlier ones left: typingEverywhere types into
    // the mind map and document from space, and convertMemo reopens the note from memo. A failing
    // step adds to m_failures but doesn't by itself end the run.
    co_await homeEmpty();
    co_await memo();
    co_await article();
    co_await space();
    co_await linkedFolder();
    co_await typingEverywhere();
    co_await proposalReview();
    co_await listActions();
    co_await imports();
    co_await sidebarRows();
    co_await settings();
    co_await shellSwitches();
    co_await aiSettingsAlone();
    co_await convertMemo();
    co_await smallestWindow();
    co_return m_failures == 0 ? 0 : 1;
}

const HomeLists &NewUserWalk::lists() const { return m_home->state().lists(); }

bool NewUserWalk::isListed(const std::function<bool(const Note &)> &match) const
{
    return listed(match).has_value();
}

// Searches only the notes the list currently shows, so the active filter or search affects the
// result. Returns a copy of the first match, which won't follow later changes.
std::optional<Note> NewUserWalk::listed(const std::function<bool(const Note &)> &match) const
{
    for (const Note &note : lists().visibleNotes()) {
        if (match(note))
            return note;
    }
    return std::nullopt;
}

std::optional<Note> NewUserWalk::listedKind(NoteKind kind) const
{
    return listed([kind](const Note &note) { return note.kind == kind; });
}

bool NewUserWalk::selectedKind(NoteKind kind) const
{
    return lists().selectedNote() && lists().selectedNote()->kind == kind;
}

QCoro::Task<bool> NewUserWalk::perform(const Step &step)
{
    // Counted before anything can fail, so a failed step keeps its number and leaves a gap among
    // the screenshots.
    ++m_step;
    bool arrived = false;
    if (step.observeOnly) {
        arrived = co_await waitFor(step.arrived);
    } else if (step.find) {
        co_await settle();
        // Checked here as well as in pressUntil, so that a missing control is reported differently
        // from one that was pressed without effect.
        if (!step.find())
            co_return fail(step.name, step.control + QStringLiteral(" is not on screen"));
        arrived = co_await pressUntil(step.find, step.arrived, step.act);
    } else {
        if (!step.widget)
            co_return fail(step.name, step.control + QStringLiteral(" is not on screen"));
        if (step.act)
            step.act(step.widget);
        else
            click(step.widget);
        arrived = co_await waitFor(step.arrived);
    }
    if (!arrived) {
        // The toast is read before the cleanup and the wait, during which it could change or
        // disappear; it often explains the failure.
        const QString toast = m_home->toast().message();
        closeStrayWindows();
        co_await settle();
        const QString shown = toast.isEmpty() ? QString() : QStringLiteral(" (toast: ") + toast + u')';
        if (step.observeOnly)
            co_return fail(step.name, step.feature + QStringLiteral(" is not shown") + shown);
        co_return fail(step.name, step.control + QStringLiteral(" led nowhere: ") + step.feature +
                                      QStringLiteral(" did not appear") + shown);
    }
    co_await settle();
    if (looksLikeStandIn(m_home->toast().message()))
        co_return fail(step.name, step.control + QStringLiteral(" showed a stand-in: ") + m_home->toast().message());
    // Drawing faults found while saving add to the failure count, yet the step still returns true,
    // so the caller can continue from the screen it reached.
    save(step.name);
    co_return true;
}

QCoro::Task<bool> NewUserWalk::pressUntil(const std::function<QWidget *()> &find, const std::function<bool()> &done,
                                          const std::function<void(QWidget *)> &act)
{
    // Another try happens only when the pressed control was destroyed and done() is still false.
    // If the first click loses its button to a rebuild, the second looks up the new button and
    // clicks that; a third loss ends the loop.
    for (int tries = 0; tries < 3; ++tries) {
        co_await settle();
        // A QPointer turns null when the widget is deleted, which is how a rebuild is noticed.
        QPointer<QWidget> target = find();
        if (!target)
            co_return false;
        if (act)
            act(target);
        else
            click(target);
        // Done, or the screen rebuilt the control: then the press either
        // landed and its effect has shown once the screen settled, or it was
        // lost with the control and is made again on the new one.
        const std::function<bool()> over = [&done, target] { return done() || !target; };
        co_await waitFor(over);
        if (!target)
            co_await settle();
        if (done())
            co_return true;
        // The control survived the whole wait without effect, so the press was received and
        // repeating it could trigger the action twice.
        if (target)
            co_return false;
    }
    co_return done();
}

QCoro::Task<> NewUserWalk::cancelConfirm()
{
    // With no cancel button on screen nothing is clicked, and the wait ends as soon as no
    // ConfirmDialog is visible.
    if (auto *cancel = visible<QPushButton>(QStringLiteral("confirmCancel")))
        click(cancel);
    const std::function<bool()> closed = [] { return !visible<QDialog>(QStringLiteral("ConfirmDialog")); };
    co_await waitFor(closed);
}

bool NewUserWalk::downloadPromptShown()
{
    // Other confirmations share the dialog's object name, so the title text tells this one apart.
    auto *title = visible<QLabel>(QStringLiteral("confirmTitle"));
    return title && visible<QDialog>(QStringLiteral("ConfirmDialog")) &&
           title->text() == trPair(QStringLiteral("尚未下载离线语音模型"),
                                   QStringLiteral("Offline voice model not downloaded"));
}

QCoro::Task<> NewUserWalk::closeDialog(QDialog *dialog)
{
    if (!dialog)
        co_return;
    // The dialog may delete itself on closing; the guarded pointer lets the wait treat deleted and
    // hidden alike.
    QPointer<QDialog> open = dialog;
    dialog->reject();
    const std::function<bool()> closed = [open] { return !open || !open->isVisible(); };
    co_await waitFor(closed);
    co_await settle();
}

void NewUserWalk::save(const QString &name)
{
    // The number is padded to two digits so files sort in walk order: step 7 named "memo" becomes
    // "07-memo.png".
    const QString path =
        QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(m_step, 2, 10, QLatin1Char('0')).arg(name));
    // Comes before the grab, and faults don't prevent the picture, so a badly drawn screen is
    // still saved for inspection.
    checkDrawn(name);
    // The whole screen: menus and dialogs are windows of their own.
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
        fail(name, QStringLiteral("cannot write ") + path);
    else
        std::printf("%s\n", qPrintable(path));
}

void NewUserWalk::checkDrawn(const QString &name)
{
    for (const QString &fault : DrawnChecks::onScreen()) {
        // Faults are compared by their full line, so one that persists over ten steps counts as
        // one failure, while a changed text counts anew.
        if (m_drawnFaults.contains(fault))
            continue;
        m_drawnFaults.insert(fault);
        fail(name, fault);
    }
}

// The constant false lets callers report and leave in a single return statement.
bool NewUserWalk::fail(const QString &name, const QString &why)
{
    std::fprintf(stderr, "walk: step %02d %s: %s\n", m_step, qPrintable(name), qPrintable(why));
    ++m_failures;
    return false;
}

QWidget *NewUserWalk::named(const char *objectName) { return visible<QWidget>(QString::fromLatin1(objectName)); }

QMenu *NewUserWalk::modeMenu()
{
    auto *doc = visible<DocEditor>();
    return doc && doc->modeButton() ? doc->modeButton()->menu() : nullptr;
}

std::optional<Project> NewUserWalk::spaceNamed(const QString &name) const
{
    for (const Project &project : lists().projects()) {
        if (project.name == name)
            return project;
    }
    return std::nullopt;
}

SpaceRow *NewUserWalk::spaceRow(const QString &uuid)
{
    for (SpaceRow *row : allVisible<SpaceRow>(QStringLiteral("spaceRow"))) {
        if (row->node().project.uuid == uuid)
            return row;
    }
    return nullptr;
}

NoteListView *NewUserWalk::listView() { return visible<NoteListView>(); }

// The point is in the coordinates of the list's viewport, so a click must be sent there. Empty
// when there is no list or the note has no row in it.
std::optional<QPoint> NewUserWalk::rowCentre(const QString &uuid)
{
    NoteListView *view = listView();
    const int row = view ? view->noteModel()->rowOf(uuid) : -1;
    if (row < 0)
        return std::nullopt;
    return view->visualRect(view->noteModel()->index(row)).center();
}

// Null when no popup is open or when the active popup isn't a menu.
QMenu *NewUserWalk::openMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

MemorySceneNavRow *NewUserWalk::sceneRow(const QString &name)
{
    for (MemorySceneNavRow *row : allVisible<MemorySceneNavRow>()) {
        if (row->scene().name == name)
            return row;
    }
    return nullptr;
}

DesktopSettingsDialog *NewUserWalk::settingsDialog() { return visible<DesktopSettingsDialog>(); }

// The tab's enum value serves as the index among the rail items, so both orders must stay in step.
// value() gives null for an index out of range.
QWidget *NewUserWalk::railItem(DesktopSettingsTab tab)
{
    DesktopSettingsDialog *dialog = settingsDialog();
    // The rail lists the tabs in their order.
    return dialog ? dialog->findChildren<QWidget *>(QStringLiteral("SettingsRailItem")).value(int(tab)) : nullptr;
}

// Tiles sharing an object name are told apart by their position among the dialog's children.
QWidget *NewUserWalk::tile(const char *objectName, int index)
{
    DesktopSettingsDialog *dialog = settingsDialog();
    return dialog ? dialog->findChildren<QWidget *>(QString::fromLatin1(objectName)).value(index) : nullptr;
}

// Recognised by exclusion: the first visible toggle not named "sidebarToggle". Giving the list's
// button that name would make this return null.
SidebarToggleButton *NewUserWalk::listSidebarToggle()
{
    for (SidebarToggleButton *button : allVisible<SidebarToggleButton>()) {
        if (button->objectName() != QLatin1String("sidebarToggle"))
            return button;
    }
    return nullptr;
}
