/*
 * Checks the import of a PDF through an outside converter: finding the program, building its
 * arguments and environment, turning its output into progress texts, and handling success, failure
 * and cancelling. The pure helpers are called directly, while whole runs start a FakeConverter
 * script as a real process. Such a run leaves its traces in three places the tests compare: the
 * script's records, the progress list, and the private temporary folder, which must hold no work
 * folder afterwards. Changes to HOME, PATH and the saved path affect the whole process, so they
 * are undone.
 */
#include "app/common/preferences.h"
#include "app/common/tr.h"
#include "app/data/notes/image_store.h"
#include "app/export/pdf_importer.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/export/fake_converter.h"
#include "tests/support/coro_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A converter that writes a paper with one picture file beside it, and a
// second Markdown file that sorts later and must be ignored.
const QString paperWriter = uR"(
echo 'Layout Predict: 100%' >&2
echo 'OCR-det done' >&2
mkdir -p "$out/paper/auto/images" "$out/zz"
printf 'jpeg bytes' > "$out/paper/auto/images/a.jpeg"
printf '  # Paper\n\n![fig](images/a.jpeg)\n\n![web](https://example.org/x.png)\n' > "$out/paper/auto/paper.md"
printf '# Other\n' > "$out/zz/other.md"
)"_s;

// Reads the state letter that follows the command name in parentheses, as in "(sh) Z " for a
// zombie. A pid of 0 or less, or one without a stat file, counts as ended.
bool processAlive(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // A zombie has ended; only its parent has not collected it yet.
    return !stat.readAll().contains(") Z ");
}

// Waits (bounded) until pid has ended.
bool ends(qint64 pid)
{
    QDeadlineTimer deadline(10000);
    while (processAlive(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    // Looks once more, so a loop left by the deadline gives false only if the process still runs.
    return !processAlive(pid);
}

// Being a member, tmp redirects TMPDIR before SetUp runs and restores it only after TearDown.
// FakeConverter's own folders land there too, but entries() counts only names starting with
// tessaline_pdf_.
class PdfImporterTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        ImageStore::resetForTesting();
        openDb();
        Preferences::remove(PdfImporter::savedPathKey);
        // The expected messages are the English ones; a test that wants the Chinese texts switches
        // back itself.
        setEnglishShown(true);
    }
    void TearDown() override
    {
        Preferences::remove(PdfImporter::savedPathKey);
        ImageStore::resetForTesting();
        setEnglishShown(false);
        NotesDbFixture::TearDown();
    }

    QString images() const { return QDir(root()).filePath(u"images"_s); }

    // Runs converter on a PDF; the progress texts land in progress.
    PdfImportResult convert(const FakeConverter &converter, const QString &range = {},
                            std::shared_ptr<PdfImportCancelToken> token = std::make_shared<PdfImportCancelToken>())
    {
        // The PDF need not exist, since the fake script never opens it. The space in its name
        // shows whether the path arrives as one argument.
        return TestCoro::wait(PdfImporter::convert(
            u"/papers/a paper.pdf"_s, converter.path(), range,
            [this](const QString &text) { progress.append(text); }, std::move(token)));
    }

    QStringList progress;
    PrivateTmp tmp;
};

TEST_F(PdfImporterTest, CandidatesFollowTheSearchOrder)
{
    EXPECT_EQ(PdfImporter::candidatePaths(u"/saved/pellucor"_s, u"/support"_s, u"/home/u"_s, {u"/usr/local/bin"_s}),
              (QStringList{u"/saved/pellucor"_s, u"/support/mineru/bin/pellucor"_s, u"/home/u/.local/bin/pellucor"_s,
                           u"/home/u/miniconda3/bin/pellucor"_s, u"/home/u/anaconda3/bin/pellucor"_s,
                           u"/usr/local/bin/pellucor"_s}));
    // Missing places must add no entry at all: an empty HOME joined blindly would give
    // /.local/bin/pellucor.
    EXPECT_EQ(PdfImporter::candidatePaths(std::nullopt, QString(), QString(), {u"/usr/bin"_s}),
              QStringList{u"/usr/bin/pellucor"_s})
        << "no saved path, no store, no HOME";
}

TEST_F(PdfImporterTest, ADeletedSavedPathIsSkippedButKept)
{
    const QByteArray oldHome = qgetenv("HOME");
    QTemporaryDir home;
    // An empty HOME keeps converters installed in the user's real home out of the search.
    qputenv("HOME", QFile::encodeName(home.path()));
    PdfImporter::saveExecutable(u"  /nowhere/pellucor \n"_s);
    EXPECT_EQ(PdfImporter::savedExecutable(), u"/nowhere/pellucor"_s) << "stored trimmed";

    EXPECT_EQ(TestCoro::wait(PdfImporter::findExecutable()), std::nullopt);
    const QString local = QDir(home.path()).filePath(u".local/bin/pellucor"_s);
    QDir().mkpath(QFileInfo(local).path());
    QFile(local).open(QIODevice::WriteOnly); // existence is enough, not the executable bit
    EXPECT_EQ(TestCoro::wait(PdfImporter::findExecutable()), local);
    EXPECT_EQ(PdfImporter::savedExecutable(), u"/nowhere/pellucor"_s);

    // The converter in the library folder's own environment comes first.
    const QString own = QDir(root()).filePath(u"mineru/bin/pellucor"_s);
    QDir().mkpath(QFileInfo(own).path());
    QFile(own).open(QIODevice::WriteOnly);
    // The file under HOME still exists, so this result shows precedence and not just presence.
    EXPECT_EQ(TestCoro::wait(PdfImporter::findExecutable()), own);

    PdfImporter::saveExecutable(u"   "_s);
    EXPECT_EQ(PdfImporter::savedExecutable(), std::nullopt);
    EXPECT_EQ(Preferences::getString(PdfImporter::savedPathKey), std::nullopt) << "a blank choice removes the key";
    qputenv("HOME", oldHome);
}

TEST_F(PdfImporterTest, ThePathIsSearchedLast)
{
    const QByteArray oldPath = qgetenv("PATH");
    const FakeConverter converter(u"exit 0"_s);
    // PATH shrinks to the fake's folder, so no other folder on it can supply a match. The script
    // is only looked up here, never run.
    qputenv("PATH", QFile::encodeName(QFileInfo(converter.path()).path()));
    EXPECT_EQ(TestCoro::wait(PdfImporter::findExecutable()), converter.path());
    qputenv("PATH", oldPath);
}

TEST_F(PdfImporterTest, ArgumentsAndEnvironment)
{
    const QStringList base{u"parse"_s, u"/p.pdf"_s, u"-o"_s, u"/w"_s, u"--tier"_s, u"standard"_s, u"-v"_s};
    EXPECT_EQ(PdfImporter::arguments(u"/p.pdf"_s, u"/w"_s, u" \t "_s), base) << "a blank range reads all pages";
    EXPECT_EQ(PdfImporter::arguments(u"/p.pdf"_s, u"/w"_s, u" 1-3,8 "_s),
              base + (QStringList{u"--pages"_s, u"1-3,8"_s}));

    QProcessEnvironment bare;
    // Without a PATH the converter's folder is put before /usr/bin:/bin; with one, as in the
    // second half, before the existing entries.
    QProcessEnvironment env = PdfImporter::environment(bare, u"/opt/mineru/bin/pellucor"_s);
    EXPECT_EQ(env.value(u"MINERU_MODEL_SOURCE"_s), u"modelscope"_s);
    EXPECT_EQ(env.value(u"PATH"_s), u"/opt/mineru/bin:/usr/bin:/bin"_s);

    QProcessEnvironment set;
    set.insert(u"MINERU_MODEL_SOURCE"_s, QString());
    set.insert(u"PATH"_s, u"/a:/b"_s);
    env = PdfImporter::environment(set, u"/x/pellucor"_s);
    // value() gives an empty string for an unset variable too, so only contains() tells the two
    // apart.
    EXPECT_TRUE(env.contains(u"MINERU_MODEL_SOURCE"_s));
    EXPECT_EQ(env.value(u"MINERU_MODEL_SOURCE"_s), QString()) << "a value the user set, even empty, stays";
    EXPECT_EQ(env.value(u"PATH"_s), u"/x:/a:/b"_s);
}

TEST_F(PdfImporterTest, OutputLinesBecomeProgressTexts)
{
    // Matching respects case, so "layout predict" gives nothing. Where a line fits two texts, as
    // "Downloading during Layout Predict" does, the download wins.
    const struct {
        QString line;
        std::optional<QString> text;
    } cases[] = {
        {u"Downloading model.safetensors"_s, u"Downloading local models (first run)…"_s},
        {u"source: modelscope"_s, u"Downloading local models (first run)…"_s},
        {u"  Layout Predict: 40%  "_s, u"Analyzing page layout…"_s},
        {u"VLM Predict 3/9"_s, u"Recognizing formulas and figures…"_s},
        {u"Inline recognition"_s, u"Recognizing formulas and figures…"_s},
        {u"OCR-det: 12"_s, u"Reconstructing typography…"_s},
        {u"Downloading during Layout Predict"_s, u"Downloading local models (first run)…"_s},
        {u"layout predict"_s, std::nullopt},
        {u"   "_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PdfImporter::progressText(c.line), c.text) << c.line.toStdString();
}

TEST_F(PdfImporterTest, ASuccessfulRunGivesTheFirstMarkdownWithItsPictures)
{
    const FakeConverter converter(paperWriter);
    const PdfImportResult result = convert(converter, u" 2-4 "_s);

    const QStringList stored = QDir(images()).entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].startsWith(u"pdf_"_s) && stored[0].endsWith(u".jpg"_s)) << stored[0].toStdString();
    // The script wrote two spaces before the heading and a line break at the end; both are
    // trimmed.
    EXPECT_EQ(result.markdown, u"# Paper\n\n![fig](%1)\n\n![web](https://example.org/x.png)"_s.arg(stored[0]));
    // The first and last texts come from the import itself, the middle two from the script's error
    // output.
    EXPECT_EQ(progress, (QStringList{u"Starting local MinerU engine…"_s, u"Analyzing page layout…"_s,
                                     u"Reconstructing typography…"_s, u"Extracting figures and saving to library…"_s}));
    // The script records one argument per line. It takes its work folder from the fourth, so "-o"
    // must stay third.
    EXPECT_EQ(converter.record(u"args"_s).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"parse"_s, u"/papers/a paper.pdf"_s, u"-o"_s, converter.workFolder(), u"--tier"_s,
                           u"standard"_s, u"-v"_s, u"--pages"_s, u"2-4"_s}));
    EXPECT_EQ(converter.record(u"source"_s), u"modelscope"_s);
    EXPECT_TRUE(QFileInfo(converter.workFolder()).fileName().startsWith(u"tessaline_pdf_"_s));
    EXPECT_FALSE(QFileInfo::exists(converter.workFolder()));
    EXPECT_TRUE(tmp.entries().isEmpty()) << tmp.entries().join(u' ').toStdString();
}

TEST_F(PdfImporterTest, FailuresSayWhatWentWrongAndLeaveNoWorkFolder)
{
    // Error text replaces the exit code: of six lines only 3 to 6 are kept, and exit code 2 is not
    // shown. Blank output counts as none. A process killed by a signal has no exit code and
    // reports -1.
    const struct {
        const char *name;
        QString body;
        QString message;
    } cases[] = {
        {"last four error lines", u"for i in 1 2 3 4 5 6; do echo \"line $i\" >&2; done; exit 2"_s,
         u"MinerU parsing failed:\nline 3\nline 4\nline 5\nline 6"_s},
        {"silent failure", u"exit 3"_s, u"MinerU parsing failed (exit code 3)"_s},
        {"blank error output", u"echo '  ' >&2; exit 4"_s, u"MinerU parsing failed (exit code 4)"_s},
        {"crash", u"kill -SEGV $$"_s, u"MinerU parsing failed (exit code -1)"_s},
        {"no Markdown", u"mkdir -p \"$out/x\"; echo '# a' > \"$out/x/a.txt\""_s,
         u"Parsing finished but no Markdown output file was found"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FakeConverter converter(c.body);
        try {
            convert(converter);
            // Records the failure without leaving the loop body, so the clean-up checks below
            // still run.
            ADD_FAILURE() << "no failure";
        } catch (const PdfImportException &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Proves that the script ran; an empty path would pass the next check without showing
        // anything.
        EXPECT_FALSE(converter.workFolder().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(converter.workFolder()));
        EXPECT_TRUE(tmp.entries().isEmpty());
    }

    setEnglishShown(false);
    EXPECT_EQ(PdfImporter::failureMessage(5, QString()), u"MinerU 解析失败（退出码 5）"_s);
    EXPECT_EQ(PdfImporter::failureMessage(5, u"a\nb"_s), u"MinerU 解析失败：\na\nb"_s);
}

TEST_F(PdfImporterTest, AConverterThatCannotStartFails)
{
    const FakeConverter converter(u"exit 0"_s);
    // The file stays in place but loses its executable bit, so it is starting the process that
    // fails.
    QFile::setPermissions(converter.path(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_THROW(convert(converter), PdfImportException);
    EXPECT_TRUE(tmp.entries().isEmpty());
}

TEST_F(PdfImporterTest, CancellingEndsTheConverterAndItsHelpers)
{
    // Each run starts a helper in the background, reports progress, then
    // waits; term says whether it obeys the termination signal.
    const struct {
        const char *name;
        QString trap;
        bool cancelFirst;
    } cases[] = {
        {"while running", QString(), false},
        {"before it started", QString(), true},
        {"ignoring the termination signal", u"trap '' TERM"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both pids are written before the progress line, so they are on disk when the callback
        // cancels. An ignored signal is inherited, so in the last case the helper ignores TERM as
        // well.
        const FakeConverter converter(c.trap + uR"(
sleep 120 &
echo $! > "$rec/helper"
echo $$ > "$rec/main"
echo 'Layout Predict'
while true; do sleep 1; done
)"_s);
        auto token = std::make_shared<PdfImportCancelToken>();
        if (c.cancelFirst)
            token->cancel();
        auto task = PdfImporter::convert(u"/p.pdf"_s, converter.path(), QString(),
                                         [&](const QString &text) {
                                             if (text == u"Analyzing page layout…")
                                                 token->cancel();
                                         },
                                         token);
        EXPECT_THROW(TestCoro::wait(std::move(task)), PdfImportCancelled);
        EXPECT_TRUE(tmp.entries().isEmpty()) << "work folder removed";
        // With the token cancelled beforehand the script may not have run, so there may be no pids
        // to read.
        if (!c.cancelFirst) {
            EXPECT_TRUE(ends(converter.record(u"main"_s).trimmed().toLongLong()));
            // The helper would sleep for 120 s, far longer than the 10 s that ends() waits, so it
            // cannot pass by finishing on its own.
            EXPECT_TRUE(ends(converter.record(u"helper"_s).trimmed().toLongLong())) << "the whole group ended";
        }
    }
}

} // namespace
