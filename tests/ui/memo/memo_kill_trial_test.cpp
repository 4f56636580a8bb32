// Typing that was on screen for 3.5 s survives the process being killed.
//
// Each trial starts the typing child (tests/helpers/memo_typing_child.cpp)
// on a library of its own: it shows a real memo editor on a real store and
// types into it without ever pausing longer than 300 ms, so only the bound
// on the wait for a save can store anything. At a random moment the trial
// SIGKILLs it, then opens the file as the next start would and checks that
// the memo holds at least the text that was on screen 3.5 s before the kill
// (the child only appends, so that text is a prefix of what is stored) and
// that SQLite finds the file intact.

#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int trials = 20;
constexpr int trialsAtOnce = 5;
// What was on screen this long before the kill must be stored.
constexpr qint64 survivesAfterMs = 3500;
// The kill comes this long after typing started.
constexpr qint64 earliestKillMs = 1000;
constexpr qint64 latestKillMs = 7000;
constexpr int runLimitMs = 240000;
// The trial's seeds; TESSALINE_KILL_TRIAL_SEED replays another run.
constexpr quint32 defaultSeed = 20261216;

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Typed {
    qint64 atMs = 0;
    QString text;
};

// One child, from its start to the check of what it left.
class Trial {
public:
    Trial(const QString &root, quint32 seed)
        : m_root(root)
        , m_seed(seed)
    {
        QRandomGenerator random(seed);
        m_killAfterMs = random.bounded(earliestKillMs, latestKillMs);
    }

    void start(std::function<void()> onEnded)
    {
        const QString home = m_root + u"/home"_s;
        for (const QString &dir : {home + u"/.config"_s, home + u"/.local/share"_s, home + u"/.cache"_s,
                                   m_root + u"/library"_s, m_root + u"/tmp"_s})
            QDir().mkpath(dir);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
        environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
        // A killed child cannot remove its temporary files: they stay here.
        environment.insert(u"TMPDIR"_s, m_root + u"/tmp"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_child.setProcessEnvironment(environment);
        // Built beside this test's executable.
        m_child.setProgram(QCoreApplication::applicationDirPath() + u"/memo_typing_child"_s);
        m_child.setArguments({m_root + u"/library"_s, QString::number(m_seed)});
        m_killTimer.setSingleShot(true);
        QObject::connect(&m_killTimer, &QTimer::timeout, [this] {
            m_killedAtMs = monotonicMs();
            m_child.kill();
        });
        QObject::connect(&m_child, &QProcess::readyReadStandardOutput, [this] { _read(); });
        QObject::connect(&m_child, &QProcess::finished, [this, onEnded] {
            m_killTimer.stop();
            _read();
            onEnded();
        });
        m_child.start();
    }

    // Checks what the child left; call once it has ended.
    void check(int *checkedTexts)
    {
        SCOPED_TRACE(::testing::Message()
                     << "seed " << m_seed << ", killed " << m_killAfterMs << " ms after typing started");
        ASSERT_GE(m_killedAtMs, 0) << "the child ended before the kill: "
                                   << m_child.readAllStandardError().toStdString();
        ASSERT_FALSE(m_uuid.isEmpty()) << "the memo never opened";
        QString required;
        for (const Typed &typed : m_typed) {
            if (typed.atMs <= m_killedAtMs - survivesAfterMs)
                required = typed.text;
        }

        SqliteConnection db;
        db.openFile(m_root + u"/library/"_s + QString::fromLatin1(NotesDb::fileName));
        const SqlRows check = db.rawQuery(u"PRAGMA integrity_check"_s);
        ASSERT_EQ(check.size(), 1);
        EXPECT_EQ(check.first().value(u"integrity_check"_s).toString(), u"ok"_s);
        const SqlRows found = db.rawQuery(u"SELECT text FROM notes WHERE uuid = ?"_s, {m_uuid});
        ASSERT_EQ(found.size(), 1);
        const QString stored = found.first().value(u"text"_s).toString();
        EXPECT_TRUE(stored.startsWith(required))
            << "on screen " << survivesAfterMs << " ms before the kill: \"" << required.toStdString()
            << "\"\nstored: \"" << stored.toStdString() << "\"\nlast typed: \""
            << (m_typed.isEmpty() ? std::string() : m_typed.last().text.toStdString()) << '"';
        if (!required.isEmpty())
            ++*checkedTexts;
    }

private:
    void _read()
    {
        while (m_child.canReadLine()) {
            const QString line = QString::fromUtf8(m_child.readLine()).chopped(1);
            if (line.startsWith(u"memo "_s)) {
                m_uuid = line.mid(5);
                m_killTimer.start(int(m_killAfterMs));
            } else if (line.startsWith(u"typed "_s)) {
                const qsizetype space = line.indexOf(u' ', 6);
                m_typed.append(Typed{line.mid(6, space - 6).toLongLong(), line.mid(space + 1)});
            }
        }
    }

    QString m_root;
    quint32 m_seed;
    qint64 m_killAfterMs = 0;
    QProcess m_child;
    QTimer m_killTimer;
    qint64 m_killedAtMs = -1;
    QString m_uuid;
    QList<Typed> m_typed;
};

TEST(MemoKillTrial, TextOnScreenThreeAndAHalfSecondsBeforeASigkillIsStored)
{
    const quint32 seed = qEnvironmentVariableIsSet("TESSALINE_KILL_TRIAL_SEED")
                             ? qEnvironmentVariable("TESSALINE_KILL_TRIAL_SEED").toUInt()
                             : defaultSeed;
    SCOPED_TRACE(::testing::Message() << "TESSALINE_KILL_TRIAL_SEED=" << seed);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::vector<std::unique_ptr<Trial>> all;
    for (int n = 0; n < trials; ++n)
        all.push_back(std::make_unique<Trial>(dir.filePath(QString::number(n)), seed + quint32(n)));

    QEventLoop loop;
    int started = 0;
    int ended = 0;
    std::function<void()> startNext = [&] {
        if (started < trials)
            all.at(size_t(started++))->start([&] {
                if (++ended == trials)
                    loop.quit();
                else
                    QTimer::singleShot(0, startNext);
            });
    };
    for (int n = 0; n < trialsAtOnce; ++n)
        startNext();
    QTimer::singleShot(runLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(ended, trials) << "trials still running after " << runLimitMs << " ms";

    int checkedTexts = 0;
    for (const std::unique_ptr<Trial> &trial : all)
        trial->check(&checkedTexts);
    // Kills come late enough that most trials had text to keep.
    EXPECT_GE(checkedTexts, trials / 2);
}

} // namespace
