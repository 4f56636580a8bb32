#include "app/ui/shell/desktop_home.h"
#include "app/ui/home/home_toast.h"
#include "tests/ui/file_size_limit.h"
#include "tests/ui/home_fixture.h"
#include "tests/ui/shown_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// A user for whom file modes hold. Root (as which CI containers often run
// tests) writes past them: for the guard's life every thread of the process
// takes nobody's effective uid, which drops root's power over files too.
class UnprivilegedUser {
public:
    static constexpr uid_t nobody = 65534;

    UnprivilegedUser()
    {
        if (::geteuid() == 0)
            m_wasRoot = ::seteuid(nobody) == 0;
    }
    ~UnprivilegedUser()
    {
        if (m_wasRoot)
            (void)::seteuid(0);
    }
    Q_DISABLE_COPY_MOVE(UnprivilegedUser)

    // Hands path to the user the guard becomes (a no-op for any other).
    static void give(const QString &path)
    {
        if (::geteuid() == 0)
            (void)::chown(QFile::encodeName(path).constData(), nobody, nobody);
    }

private:
    bool m_wasRoot = false;
};

// Every new-note action the user can start on the home screen.
struct NewNoteAction {
    const char *name;
    std::function<void(DesktopHome &)> start;
};

const NewNoteAction kActions[] = {
    {"new memo (Ctrl+N)", [](DesktopHome &home) { QTest::keyClick(&home, Qt::Key_N, Qt::ControlModifier); }},
    {"new document (Ctrl+Shift+N)",
     [](DesktopHome &home) { QTest::keyClick(&home, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }},
    {"new mind map button",
     [](DesktopHome &home) { home.findChild<QAbstractButton *>(u"NewMindMapButton"_s)->click(); }},
};

const struct {
    AppLanguage language;
    QString prefix;
} kLanguages[] = {
    {AppLanguage::Zh, u"新建笔记失败："_s},
    {AppLanguage::En, u"Could not create the note: "_s},
};

// The home screen on a library it cannot write to: every way of making a
// note says why it failed, and what is stored stays as it was.
class LibraryFailuresTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        first = memo(u"First note"_s);
        second = memo(u"Second note"_s);
    }

    void TearDown() override
    {
        home.reset();
        QCoreApplication::processEvents();
        user.reset();
        NotesDb::resetInstanceForTesting();
        // Writable again, so that the temporary folder can go.
        if (copy.isValid())
            ::chmod(QFile::encodeName(copy.path()).constData(), 0700);
        AppLocale::instance().setValue(AppLanguage::Zh);
        HomeFixture::TearDown();
    }

    // The screen as the window shows it, with its first load finished.
    DesktopHome &open()
    {
        home = showHome();
        return *home;
    }

    QStringList listed() const
    {
        QStringList uuids;
        for (const Note &note : home->state().lists().visibleNotes())
            uuids << note.uuid;
        return uuids;
    }

    // Starts each action in each language and waits for its toast, which
    // must name the cause; the list keeps exactly the notes stored before.
    void expectEveryActionToastsItsFailure(const QRegularExpression &cause)
    {
        const QStringList before = listed();
        for (const auto &language : kLanguages) {
            AppLocale::instance().setValue(language.language);
            AppLocale::instance().syncWithPlatform();
            for (const NewNoteAction &action : kActions) {
                SCOPED_TRACE(action.name);
                home->toast().dismiss();
                action.start(*home);
                ASSERT_TRUE(QTest::qWaitFor([this] { return !home->toast().message().isEmpty(); }, 30000))
                    << "no toast";
                const QString message = home->toast().message();
                EXPECT_TRUE(message.startsWith(language.prefix)) << message.toStdString();
                EXPECT_TRUE(cause.match(message).hasMatch()) << message.toStdString();
                EXPECT_EQ(listed(), before);
            }
        }
    }

    // The library as another process left it: the store, its log and its
    // index, copied while the store is open (the log still holds the
    // latest notes). The store is closed afterwards.
    QString copyWithItsLog()
    {
        EXPECT_TRUE(copy.isValid());
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString name = u"tessaline.db"_s + QLatin1String(suffix);
            EXPECT_TRUE(QFile::copy(QDir(m_dir.path()).filePath(name), copy.filePath(name))) << suffix;
        }
        EXPECT_TRUE(QDir(copy.path()).mkdir(u"audio"_s));
        NotesDb::resetInstanceForTesting();
        return copy.path();
    }

    static QByteArray digest(const QString &folder)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char *suffix : {"", "-wal"}) {
            QFile file(QDir(folder).filePath(u"tessaline.db"_s + QLatin1String(suffix)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << suffix;
            hash.addData(file.readAll());
        }
        return hash.result();
    }

    Note first;
    Note second;
    QTemporaryDir copy;
    std::optional<UnprivilegedUser> user;
    std::unique_ptr<DesktopHome> home;
};

TEST_F(LibraryFailuresTest, AReadOnlyLibraryWithItsLogToastsTheCauseAndKeepsItsNotes)
{
    const QString library = copyWithItsLog();
    for (const QString &name : QDir(library).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = QDir(library).filePath(name);
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0555 : 0444);
        UnprivilegedUser::give(path);
    }
    ::chmod(QFile::encodeName(library).constData(), 0555);
    UnprivilegedUser::give(library);
    const QByteArray stored = digest(library);

    user.emplace();
    QFile probe(QDir(library).filePath(u"tessaline.db"_s));
    ASSERT_FALSE(probe.open(QIODevice::ReadWrite)) << "the test needs a user who cannot write the library";
    TestCoro::wait(db().open(library));
    open();
    ASSERT_EQ(listed(), QStringList({second.uuid, first.uuid}));

    expectEveryActionToastsItsFailure(QRegularExpression(u"attempt to write a readonly database"_s));
    EXPECT_EQ(digest(library), stored) << "nothing stored is touched";
}

TEST_F(LibraryFailuresTest, AFullDiskToastsTheCauseAndTheNextNoteIsMadeOnceThereIsRoom)
{
    open();
    ASSERT_EQ(listed(), QStringList({second.uuid, first.uuid}));
    {
        const FileSizeLimit full(0);
        // SQLite reads a refused write as an I/O error or a full disk.
        expectEveryActionToastsItsFailure(QRegularExpression(u"disk I/O error|disk is full"_s));
    }
    const QList<Note> notes = TestCoro::wait(db().list());
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].text, u"Second note"_s);
    EXPECT_EQ(notes[1].text, u"First note"_s);

    home->toast().dismiss();
    kActions[0].start(*home);
    ASSERT_TRUE(QTest::qWaitFor([this] { return listed().size() == 3; }, 30000)) << "the store writes again";
    EXPECT_TRUE(home->toast().message().isEmpty());
}

} // namespace
