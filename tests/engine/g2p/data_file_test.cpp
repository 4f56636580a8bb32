/*
 * Checks splitLines, which cuts text into lines, and readDataFile, which returns the decoded UTF-8
 * text of a file, gives nullopt when the file is missing and throws AppError when the path is a
 * folder or a FIFO. The paths live in a temporary folder that goes away with the test.
 */
#include "app/engine/g2p/data_file.h"

#include "app/common/app_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// CR LF is one line end but LF CR is two, so a\n\rb has an empty line between a and b.
TEST(DataFile, SplitsAtEveryKindOfLineEnd)
{
    struct Case {
        const char *name;
        QString text;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"empty", u""_s, {}},
        {"no line end", u"a"_s, {u"a"_s}},
        {"final line end adds nothing", u"a\n"_s, {u"a"_s}},
        {"LF, CR LF and CR", u"a\nb\r\nc\rd"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"LF CR is two ends", u"a\n\rb"_s, {u"a"_s, u""_s, u"b"_s}},
        {"empty lines kept", u"\n\na"_s, {u""_s, u""_s, u"a"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitLines(c.text), c.lines);
    }
}

TEST(DataFile, ReadsUtf8MissingAndUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"t.tsv"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(u"中\tzhong1"_s.toUtf8());
    file.close();

    EXPECT_EQ(readDataFile(dir.filePath(u"t.tsv"_s)), std::optional<QString>(u"中\tzhong1"_s));
    EXPECT_EQ(readDataFile(dir.filePath(u"missing.tsv"_s)), std::nullopt);

    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.tsv"_s));
    try {
        readDataFile(dir.filePath(u"folder.tsv"_s));
        ADD_FAILURE() << "a folder is no readable file";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().startsWith(dir.filePath(u"folder.tsv"_s))) << error.message().toStdString();
    }

    // A FIFO is refused without being opened: the open would wait for a
    // writer for ever. Should it be opened all the same, the test opens the
    // writing end so the read ends and the failure shows.
    const QString fifo = dir.filePath(u"lexicon.tsv"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Runs in another thread so that a blocked open is noticed after the timeout instead of
    // hanging the test here.
    std::future<QString> outcome = std::async(std::launch::async, [fifo] {
        try {
            readDataFile(fifo);
            return u"read"_s;
        } catch (const AppError &error) {
            return error.message();
        }
    });
    if (outcome.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "reading the FIFO is stuck";
        // With O_NONBLOCK this open fails at once when no reader has the FIFO open, instead of
        // blocking in turn, so end can be negative.
        const int end = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0)
            ::close(end);
    }
    // get waits for the thread, so a stuck reader has to be released before this line.
    EXPECT_EQ(outcome.get(), fifo + u": not a regular file"_s);
}

} // namespace
