/*
 * Runs appMain() against a recording host and checks which root view the start ends with: the
 * application inside its theme host, or the failure screen. A test prepares the data folder (left
 * empty, a folder in the database's place, or a damaged database), calls start(), then reads what
 * the host was handed and what Qt logged. Damage to the schema shows at open, damage to the notes
 * table only after the library is on screen, so the second kind is awaited by polling. The
 * database, the sync service and the host link outlive a test, so the fixture resets them in a
 * fixed order.
 */
#include "app/app_start.h"
#include "app/data/mirror/markdown_mirror_service.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/host_link.h"
#include "app/sync/sync_service.h"
#include "app/ui/shell/boot_failure.h"
#include "app/ui/theme/theme_host.h"
#include "channel/app_host.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QCoro/QCoroTask>

namespace {

// Owns the view it is handed, as the real window would, and keeps a record of every hand-over, so
// a test can tell one failure screen from a library that was replaced by one.
class RecordingHost final : public AppHost {
public:
    ChannelMessenger *messenger() override { return &m_messenger; }
    PlatformViewRegistry *viewRegistry() override { return &m_views; }
    void setRootView(QWidget *root) override
    {
        ++rootViewsShown;
        shown << QString::fromLatin1(root->metaObject()->className());
        // Deletes the view shown before, so a pointer taken from host.root is stale after the next
        // hand-over. The parameter hides the member, hence this->.
        this->root.reset(root);
    }

    std::unique_ptr<QWidget> root;
    int rootViewsShown = 0;
    QStringList shown; // the class of each root view, in order

private:
    ChannelMessenger m_messenger;
    // Takes the address of m_messenger, which therefore has to stay declared above it: built
    // first, destroyed last.
    PlatformViewRegistry m_views{&m_messenger};
};

// Global because a Qt message handler is a plain function with no context argument. SetUp clears
// it, so it holds the messages of the current test.
QStringList g_debugMessages;
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_debugMessages << message;
}

// Reads a label as the user sees it, with markup and entities resolved: "<b>a &amp; b</b>" gives
// "a & b". A missing label gives an empty string, so comparing with expected text also proves that
// the label exists.
QString plainText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    if (!label)
        return QString();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

class AppStartTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The instance goes before its folder does, so none left from an earlier test refers to
        // files that are removed below.
        NotesDb::resetInstanceForTesting();
        dataRoot = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(dataRoot).removeRecursively();
        HostLink::install(&host);
        g_debugMessages.clear();
        // Installed last, so messages from the set-up steps above are not counted. The handler it
        // replaces is kept for TearDown.
        previousHandler = qInstallMessageHandler(collectMessages);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        // The view goes while the services it may use are still there; sync, the host link and the
        // database follow.
        host.root.reset();
        QCoro::waitFor(SyncService::instance().shutdown());
        // A start the shutdown overtook gives up at its next step: the next
        // test begins once it has.
        EXPECT_TRUE(QTest::qWaitFor([] { return !SyncService::instance().isStarting(); }, 30000));
        // The host is a member of this fixture, so the link must let go of it before the fixture
        // is destroyed.
        HostLink::install(nullptr);
        NotesDb::resetInstanceForTesting();
        UiFixture::TearDown();
    }

    // Returns when the appMain() task ends. Work that waits for a paint or for a read of the list
    // can still be to come, which is why tests go on with qWaitFor.
    void start() { QCoro::waitFor(appMain()); }

    RecordingHost host;
    QString dataRoot;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(AppStartTest, ADatabaseThatOpensShowsTheApplicationAndMakesTheImagesFolder)
{
    start();
    ASSERT_EQ(host.rootViewsShown, 1);
    EXPECT_NE(dynamic_cast<ThemeHost *>(host.root.get()), nullptr);
    EXPECT_TRUE(QFileInfo(dataRoot + QStringLiteral("/tessaline.db")).isFile());
    EXPECT_TRUE(QFileInfo(dataRoot + QStringLiteral("/images")).isDir());
    EXPECT_TRUE(QFileInfo(dataRoot + QStringLiteral("/audio")).isDir());
    // Synchronisation (which names the device and opens the keyring) and the
    // mirror (which reads the whole library) wait for the first screen.
    SyncService &sync = SyncService::instance();
    // Gives a start that was merely queued the chance to run; without this the two checks below
    // could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sync.isUp() || sync.isStarting()) << "started before the first paint";
    EXPECT_FALSE(MarkdownMirrorService::instance().isAttached()) << "attached before the first paint";
    EXPECT_TRUE(g_debugMessages.isEmpty()) << g_debugMessages.join(u'\n').toStdString();

    host.root->show();
    // Either state will do, since the service may already have gone from starting to up between
    // two polls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sync.isUp() || sync.isStarting(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([] { return MarkdownMirrorService::instance().isAttached(); }, 30000));
    EXPECT_FALSE(MarkdownMirrorService::instance().isRunning()) << "its first export waits for its timer";
}

TEST_F(AppStartTest, ADatabaseThatCannotOpenShowsOnlyTheFailureScreen)
{
    // A folder where the database file should be.
    ASSERT_TRUE(QDir().mkpath(dataRoot + QStringLiteral("/tessaline.db")));
    start();

    ASSERT_EQ(host.rootViewsShown, 1);
    auto *failure = dynamic_cast<BootFailure *>(host.root.get());
    ASSERT_NE(failure, nullptr);
    ASSERT_EQ(g_debugMessages.size(), 1);
    EXPECT_TRUE(g_debugMessages.first().startsWith(QStringLiteral("打开数据库失败：")));

    const QString error = plainText(failure, "error");
    EXPECT_FALSE(error.isEmpty());
    // The log line is the prefix plus the reason on the screen, so both tell the same story.
    EXPECT_TRUE(g_debugMessages.first().contains(error));
    EXPECT_EQ(plainText(failure, "heading"), QStringLiteral("数据打不开"));
    EXPECT_EQ(plainText(failure, "path"), QStringLiteral("路径：") + dataRoot);
    for (const char *selectable : {"error", "path"}) {
        const auto *label = failure->findChild<QLabel *>(QString::fromLatin1(selectable));
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << selectable;
    }
    EXPECT_FALSE(QFileInfo::exists(dataRoot + QStringLiteral("/images"))) << "nothing after the database starts";
    EXPECT_FALSE(SyncService::instance().isUp() || SyncService::instance().isStarting());
}

// A library of enough notes that their table spans many pages, closed; then
// the page that holds the table's root (or the schema, page 1) is
// overwritten with bytes that are no b-tree page, as a failing disk would.
void damageLibrary(const QString &root, bool schema)
{
    NotesDb::resetInstanceForTesting();
    TestCoro::wait(NotesDb::instance().open(root));
    // 200 notes of 300 letters are over 60,000 bytes: with pages of 4096 bytes, more than 14
    // pages.
    for (int i = 0; i < 200; ++i)
        TestCoro::wait(NotesDb::instance().insert(QStringLiteral("note %1 ").arg(i) + QString(300, QLatin1Char('x'))));
    NotesDb::resetInstanceForTesting();

    const QString path = QDir(root).filePath(QStringLiteral("tessaline.db"));
    qint64 pageSize = 0;
    qint64 page = 1;
    {
        // The block ends the connection before the file is overwritten below.
        SqliteConnection reader;
        reader.openFile(path);
        pageSize =
            reader.rawQuery(QStringLiteral("PRAGMA page_size")).first().value(QStringLiteral("page_size")).toLongLong();
        if (!schema) {
            page = reader.rawQuery(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'notes'"))
                       .first()
                       .value(QStringLiteral("rootpage"))
                       .toLongLong();
        }
    }
    // SQLite prefers a page in the write-ahead log to the one in the file, so a log left behind
    // could hide the damage.
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "every page is in the file";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Page 1 keeps the file's 100-byte header.
    const qint64 start = (page - 1) * pageSize + (page == 1 ? 100 : 0);
    ASSERT_TRUE(file.seek(start));
    // Fills up to the end of the page and leaves the file's length alone. With 4096-byte pages,
    // page 3 starts at 8192 and gets 4096 bytes; page 1 starts at 100 and gets 3996.
    file.write(QByteArray(int(page * pageSize - start), '\xA5'));
}

// Counts only the lines with the failure prefix, so other messages about a damaged file do not
// upset the tests.
int failureMessages()
{
    return int(std::count_if(g_debugMessages.begin(), g_debugMessages.end(),
                             [](const QString &m) { return m.startsWith(QStringLiteral("打开数据库失败：")); }));
}

TEST_F(AppStartTest, ADamagedNotesTableShowsTheFailureScreenOnceTheListCannotBeRead)
{
    damageLibrary(dataRoot, false);
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.rootViewsShown == 2; }, 30000))
        << "the list that cannot be read gives way to the failure screen";
    EXPECT_EQ(host.shown, QStringList({QStringLiteral("ThemeHost"), QStringLiteral("BootFailure")}))
        << "the library opens";
    auto *failure = dynamic_cast<BootFailure *>(host.root.get());
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(plainText(failure, "error").contains(QStringLiteral("malformed")))
        << plainText(failure, "error").toStdString();
    EXPECT_EQ(plainText(failure, "path"), QStringLiteral("路径：") + dataRoot);
    EXPECT_EQ(failureMessages(), 1);
    // Another failed read must not hand over a second failure screen; one queued by now would show
    // up here.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.rootViewsShown, 2);
}

TEST_F(AppStartTest, ADamagedSchemaShowsTheFailureScreenAtOpen)
{
    damageLibrary(dataRoot, true);
    start();
    ASSERT_EQ(host.rootViewsShown, 1);
    auto *failure = dynamic_cast<BootFailure *>(host.root.get());
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(plainText(failure, "error").isEmpty());
    EXPECT_EQ(failureMessages(), 1);
}

TEST_F(AppStartTest, TheFailureScreenFollowsTheSavedLanguageAndTheme)
{
    // Stored before start(), as the failure screen has to find both settings without a database.
    prefs.values.insert(QStringLiteral("app_language"), QStringLiteral("en"));
    prefs.values.insert(QStringLiteral("app_theme_mode"), QStringLiteral("light"));
    ASSERT_TRUE(QDir().mkpath(dataRoot + QStringLiteral("/tessaline.db")));
    start();

    auto *failure = dynamic_cast<BootFailure *>(host.root.get());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(plainText(failure, "heading"), QStringLiteral("Unable to Open Database"));
    EXPECT_TRUE(plainText(failure, "explanation").startsWith(QStringLiteral("The database could not be opened.")));
    EXPECT_EQ(plainText(failure, "path"), QStringLiteral("Path: ") + dataRoot);
    EXPECT_EQ(failure->findChild<QLabel *>(QStringLiteral("error"))->palette().color(QPalette::WindowText),
              Pal::danger());
    EXPECT_TRUE(Pal::isLight());
    EXPECT_EQ(failure->palette().color(QPalette::Window), Pal::page());
}

TEST_F(AppStartTest, AnUnknownDataFolderReadsAsUnknown)
{
    // No start() here: SetUp reset the database and nothing has opened one, so there is no folder
    // to name.
    EXPECT_EQ(safeRoot(), QStringLiteral("（未知）"));
    AppLocale::instance().setLanguage(AppLanguage::En);
    EXPECT_EQ(safeRoot(), QStringLiteral("(Unknown)"));
}

} // namespace
