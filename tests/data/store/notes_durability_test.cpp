// A save that returned must survive the process being killed right after:
// a child process (this test binary, re-run on its disabled child test)
// saves notes in a loop and reports each returned save on stdout; the test
// SIGKILLs it at random moments, many times over on the same file, then
// checks that every reported save is in the file and the file is intact.

#include "app/data/store/notes_db.h"
#include "tests/data/db_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const char *const rootVariable = "TESSALINE_DURABILITY_ROOT";
const char *const roundVariable = "TESSALINE_DURABILITY_ROUND";
const QString childTest = u"NotesDurabilityChild.DISABLED_SavesUntilKilled"_s;
constexpr int rounds = 20;
constexpr int maxSavesPerChild = 100000;
constexpr int childSilenceLimitMs = 30000;

void report(const QString &uuid, const QString &text)
{
    const QByteArray line = "saved\t" + uuid.toUtf8() + '\t' + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Only run by the parent test below, as a child process.
TEST(NotesDurabilityChild, DISABLED_SavesUntilKilled)
{
    const QString root = qEnvironmentVariable(rootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the durability test";
    const QString round = qEnvironmentVariable(roundVariable);
    NotesDb &db = NotesDb::instance();
    DbTest::wait(db.open(root));
    for (int n = 0; n < maxSavesPerChild; ++n) {
        const QString text = u"round %1 note %2"_s.arg(round).arg(n);
        const QString edited = text + u" edited"_s;
        if (n % 2 == 0) {
            const Note memo = DbTest::wait(db.insert(text));
            report(memo.uuid, text);
            DbTest::wait(db.updateContent(memo.id, edited, NoteDoc::fromLegacy(edited)));
            report(memo.uuid, edited);
        } else {
            const Note doc = DbTest::wait(db.createDoc(text));
            report(doc.uuid, text);
            DbTest::wait(db.saveMarkdown(doc.id, edited));
            report(doc.uuid, edited);
        }
    }
}

struct Reported {
    QString text;
    bool editMayFollow = false; // the edit was on its way when the child died
};

class NotesDurabilityTest : public testing::Test {
protected:
    // Runs one child until it has reported wantSaves saves (or at once for
    // 0), kills it and returns the lines it wrote.
    QList<QByteArray> runAndKill(const QString &root, int round, int wantSaves, int extraDelayUs)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(rootVariable), root);
        environment.insert(QString::fromLatin1(roundVariable), QString::number(round));
        // A killed child cannot remove its private folders: keep them in
        // ours, which goes when the test ends.
        const QString temp = QDir(root).filePath(u"tmp"_s);
        QDir().mkpath(temp);
        environment.insert(u"TMPDIR"_s, temp);
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({u"--gtest_filter="_s + childTest, u"--gtest_also_run_disabled_tests"_s});
        child.start();
        EXPECT_TRUE(child.waitForStarted());

        QList<QByteArray> lines;
        while (lines.size() < wantSaves && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(childSilenceLimitMs))
                break;
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                if (line.startsWith("saved\t"))
                    lines << line;
            }
        }
        if (extraDelayUs > 0)
            QThread::usleep(ulong(extraDelayUs));
        child.kill();
        child.waitForFinished();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
            << "the child stopped on its own: " << child.readAllStandardError().toStdString();
        // Lines already in the pipe were written before the kill.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("saved\t"))
                lines << line + '\n';
        }
        return lines;
    }
};

TEST_F(NotesDurabilityTest, EverySaveReportedBeforeASigkillIsInTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    QHash<QString, Reported> reported;
    int saves = 0;
    for (int round = 0; round < rounds; ++round) {
        // A few rounds die while the store is still opening.
        const int wantSaves = round % 5 == 0 ? 0 : random.bounded(1, 80);
        const QList<QByteArray> lines = runAndKill(dir.path(), round, wantSaves, random.bounded(3000));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].chopped(1).split('\t');
            ASSERT_EQ(fields.size(), 3) << lines[i].toStdString();
            const QString uuid = QString::fromUtf8(fields[1]);
            const QString text = QString::fromUtf8(fields[2]);
            const bool last = i == lines.size() - 1;
            reported.insert(uuid, Reported{text, last && !text.endsWith(u" edited"_s)});
            ++saves;
        }
    }
    ASSERT_GT(saves, 0);
    RecordProperty("reportedSaves", saves);

    SqliteConnection db;
    db.openFile(dir.filePath(QString::fromLatin1(NotesDb::fileName)));
    const SqlRows check = db.rawQuery(u"PRAGMA integrity_check"_s);
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check.first().value(u"integrity_check"_s).toString(), u"ok"_s);
    for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
        const SqlRows found = db.rawQuery(u"SELECT text, content, rev FROM notes WHERE uuid = ?"_s, {it.key()});
        ASSERT_EQ(found.size(), 1) << it.key().toStdString();
        const QString stored = found.first().value(u"text"_s).toString();
        const QString expected = it->text;
        if (it->editMayFollow && stored == expected + u" edited"_s)
            continue;
        EXPECT_EQ(stored, expected) << it.key().toStdString();
    }
}

} // namespace
