// Typing survives the process being killed.
//
// Each trial starts the typing child (tests/helpers/memo_typing_child.cpp)
// on a library of its own: it shows a real memo editor on a real store and
// types into it. The trial SIGKILLs it, then opens the file as the next start
// would and checks what the memo holds and that SQLite finds the file intact.
//
//  - Random trials: the child never pauses longer than 300 ms, so only the
//    bound on the wait for a save can store anything; the kill comes at a
//    random moment, and the memo must hold at least the text that was on
//    screen 3.5 s before it (the child only appends, so that text is a
//    prefix of what is stored).
//  - Steady trials: the child types a key every 100 ms for 5 s and stops.
//    Killed 1 s after the child handled its last key, every word typed must
//    be stored. Killed 2.5 s into the typing, the text on screen 2 s before
//    the kill must be stored (a second for the bound on the wait, a second
//    for the save itself on a loaded machine).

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
constexpr int steadyTrials = 3; // of each kind
// The kill of a steady trial comes this long after the last key, or this
// long after the first while typing goes on.
constexpr qint64 killAfterLastKeyMs = 1000;
constexpr qint64 killInTypingMs = 2500;
// What was on screen this long before the kill must be stored: in random
// trials, and in steady ones killed while typing.
constexpr qint64 survivesAfterMs = 3500;
constexpr qint64 steadySurvivesAfterMs = 2000;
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

QStringList wordsOf(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// When a trial kills its child.
enum class Kill { AtRandom, AfterLastKey, InSteadyTyping };

// One child, from its start to the check of what it left.
class Trial {
public:
    Trial(const QString &root, quint32 seed, Kill kill = Kill::AtRandom)
        : m_root(root)
        , m_seed(seed)
        , m_kill(kill)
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
        QStringList arguments{m_root + u"/library"_s, QString::number(m_seed)};
        if (m_kill != Kill::AtRandom)
            arguments << u"steady"_s;
        m_child.setArguments(arguments);
        m_killTimer.setSingleShot(true);
        m_killTimer.setTimerType(Qt::PreciseTimer);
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

    // Checks what a steady child left: every word it typed; call once it
    // has ended.
    void checkEveryWord()
    {
        SCOPED_TRACE(::testing::Message() << "seed " << m_seed);
        ASSERT_GE(m_killedAtMs, 0) << "the child ended before the kill: "
                                   << m_child.readAllStandardError().toStdString();
        ASSERT_FALSE(m_typed.isEmpty());
        // A child stalled for a second by a loaded machine is killed before
        // its typing ended; what it typed must be stored all the same.
        const Typed &last = m_typed.last();
        EXPECT_GE(m_killedAtMs - last.atMs, killAfterLastKeyMs - 1) << "whole milliseconds";
        EXPECT_EQ(wordsOf(_storedText()), wordsOf(last.text))
            << "killed " << m_killedAtMs - last.atMs << " ms after key " << m_typed.size()
            << (m_done ? ", the last" : ", typing not ended");
    }

    // Checks what the child left; call once it has ended.
    void check(int *checkedTexts)
    {
        SCOPED_TRACE(::testing::Message()
                     << "seed " << m_seed << ", killed "
                     << (m_typed.isEmpty() ? 0 : m_killedAtMs - m_typed.first().atMs) << " ms after the first key");
        ASSERT_GE(m_killedAtMs, 0) << "the child ended before the kill: "
                                   << m_child.readAllStandardError().toStdString();
        ASSERT_FALSE(m_uuid.isEmpty()) << "the memo never opened";
        const qint64 survives = m_kill == Kill::AtRandom ? survivesAfterMs : steadySurvivesAfterMs;
        QString required;
        for (const Typed &typed : m_typed) {
            if (typed.atMs <= m_killedAtMs - survives)
                required = typed.text;
        }

        const QString stored = _storedText();
        EXPECT_TRUE(stored.startsWith(required))
            << "on screen " << survives << " ms before the kill: \"" << required.toStdString()
            << "\"\nstored: \"" << stored.toStdString() << "\"\nlast typed: \""
            << (m_typed.isEmpty() ? std::string() : m_typed.last().text.toStdString()) << '"';
        if (!required.isEmpty())
            ++*checkedTexts;
    }

private:
    // The memo's stored text, from the file as the next start opens it,
    // once SQLite found the file intact.
    QString _storedText()
    {
        SqliteConnection db;
        db.openFile(m_root + u"/library/"_s + QString::fromLatin1(NotesDb::fileName));
        const SqlRows check = db.rawQuery(u"PRAGMA integrity_check"_s);
        EXPECT_EQ(check.size(), 1);
        if (check.size() == 1)
            EXPECT_EQ(check.first().value(u"integrity_check"_s).toString(), u"ok"_s);
        const SqlRows found = db.rawQuery(u"SELECT text FROM notes WHERE uuid = ?"_s, {m_uuid});
        EXPECT_EQ(found.size(), 1);
        return found.isEmpty() ? QString() : found.first().value(u"text"_s).toString();
    }

    void _read()
    {
        while (m_child.canReadLine()) {
            const QString line = QString::fromUtf8(m_child.readLine()).chopped(1);
            if (line.startsWith(u"memo "_s)) {
                m_uuid = line.mid(5);
                if (m_kill == Kill::AtRandom)
                    m_killTimer.start(int(m_killAfterMs));
            } else if (line.startsWith(u"typed "_s)) {
                const qsizetype space = line.indexOf(u' ', 6);
                m_typed.append(Typed{line.mid(6, space - 6).toLongLong(), line.mid(space + 1)});
                // Counted from when the child had handled the key, on the
                // clock both processes read: a line read late shortens no
                // wait.
                const qint64 keyMs = m_typed.last().atMs;
                if (m_kill == Kill::AfterLastKey)
                    m_killTimer.start(int(qMax<qint64>(0, keyMs + killAfterLastKeyMs - monotonicMs())));
                else if (m_kill == Kill::InSteadyTyping && m_typed.size() == 1)
                    m_killTimer.start(int(qMax<qint64>(0, keyMs + killInTypingMs - monotonicMs())));
            } else if (line == u"done"_s) {
                m_done = true;
            }
        }
    }

    QString m_root;
    quint32 m_seed;
    Kill m_kill;
    bool m_done = false;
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

TEST(MemoKillTrial, SteadyTypingIsStoredWithinASecondOfEachKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::unique_ptr<Trial>> afterLastKey;
    std::vector<std::unique_ptr<Trial>> inTyping;
    for (int n = 0; n < steadyTrials; ++n) {
        const quint32 seed = defaultSeed + quint32(n);
        afterLastKey.push_back(
            std::make_unique<Trial>(dir.filePath(u"after%1"_s.arg(n)), seed, Kill::AfterLastKey));
        inTyping.push_back(std::make_unique<Trial>(dir.filePath(u"in%1"_s.arg(n)), seed, Kill::InSteadyTyping));
    }
    QEventLoop loop;
    int ended = 0;
    for (const auto *trials : {&afterLastKey, &inTyping}) {
        for (const std::unique_ptr<Trial> &trial : *trials)
            trial->start([&] {
                if (++ended == 2 * steadyTrials)
                    loop.quit();
            });
    }
    QTimer::singleShot(runLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(ended, 2 * steadyTrials) << "trials still running after " << runLimitMs << " ms";
    for (const std::unique_ptr<Trial> &trial : afterLastKey)
        trial->checkEveryWord();
    int checkedTexts = 0;
    for (const std::unique_ptr<Trial> &trial : inTyping)
        trial->check(&checkedTexts);
    EXPECT_EQ(checkedTexts, steadyTrials) << "half a second of typing to keep in each";
}

} // namespace
