/*
 * Checks that text is cut into lines at LF, CR LF and lone CR, and that reading a file has three
 * outcomes: its decoded text, an empty optional when it does not exist, or an AppError when the
 * path exists but cannot be read.
 */
#include "app/engine/data_file.h"

#include "app/common/app_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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
    // Closing flushes the buffered bytes; without it the read below could find the file still
    // empty.
    file.close();

    EXPECT_EQ(readDataFile(dir.filePath(u"t.tsv"_s)), std::optional<QString>(u"中\tzhong1"_s));
    EXPECT_EQ(readDataFile(dir.filePath(u"missing.tsv"_s)), std::nullopt);

    // A directory exists but cannot be opened as a file, which gives an unreadable path without
    // changing permissions.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.tsv"_s));
    try {
        readDataFile(dir.filePath(u"folder.tsv"_s));
        ADD_FAILURE() << "a folder is no readable file";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().startsWith(dir.filePath(u"folder.tsv"_s))) << error.message().toStdString();
    }
}

} // namespace
