/*
 * Checks Note in two parts. The first covers its text and time helpers, the enum names and the
 * test for papers, mostly with tables of named cases. The second covers fromRow, which turns a
 * database row into a note, through a fixture that starts with a valid row for tests to alter
 * before reading. The fixture also records the Markdown passed to its converter, so tests can tell
 * whether and how often a conversion ran.
 */
#include "app/data/notes/note.h"

#include "tests/data/data_printers.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shared by the title and excerpt tables, whose functions both map one text to another.
struct TextCase {
    const char *name;
    QString input;
    QString expected;
};

TEST(NoteTest, TitleOfTakesFirstLineWithContent)
{
    const QString seventy = QString(70, u'x');
    // This is 61 characters but 63 code units. A cut at 60 units would split the first emoji,
    // while a cut at 60 characters keeps it whole and drops the second.
    const QString emojis = QString(59, u'a') + u"😀😀"_s;
    // Each line is trimmed, then loses at most one marker and one number, then its tags. "☐☑ x"
    // thus keeps its second box, and "3. " is already "3." when the number is looked for, so the
    // missing space keeps it. A line left empty is skipped, but one made only of tags is used with
    // them, even if a later line has other words. Removing an inner tag leaves the spaces on both
    // sides.
    const std::vector<TextCase> cases{
        {"empty", u""_s, u""_s},
        {"markers and tags removed", u"\n  \n☐ 1. Buy milk #shop"_s, u"Buy milk"_s},
        {"only tags keeps them", u"#only #tags"_s, u"#only #tags"_s},
        {"bare marker skipped", u"•   \nSecond"_s, u"Second"_s},
        {"number is matched after trimming", u"3. \nNext"_s, u"3."_s},
        {"first line with content wins over later ones", u"#tag\nreal title"_s, u"#tag"_s},
        {"one marker only", u"☐☑ x"_s, u"☑ x"_s},
        {"one number only", u"1. 2. x"_s, u"2. x"_s},
        {"number needs a space", u"12.x"_s, u"12.x"_s},
        {"marker without space", u"☑done"_s, u"done"_s},
        {"inner tag removed", u"a #t b"_s, u"a  b"_s},
        {"carriage return trimmed", u"Title\r\nbody"_s, u"Title"_s},
        {"ideographic space trimmed", u"\u3000标题\u3000"_s, u"标题"_s},
        {"cut to 60", seventy, seventy.left(60)},
        {"surrogate pair counts once", emojis, QString(59, u'a') + u"😀"_s},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Note::titleOf(c.input), c.expected);
    }
}

TEST(NoteTest, CutCountsCharactersNotCodeUnits)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype n;
        QString expected;
    };
    const std::vector<Case> cases{
        {"shorter", u"abc"_s, 5, u"abc"_s},
        {"exact", u"abc"_s, 3, u"abc"_s},
        {"zero", u"abc"_s, 0, u""_s},
        {"pair kept whole", u"a😀b"_s, 2, u"a😀"_s},
        {"fits in characters", u"😀😀"_s, 2, u"😀😀"_s},
        {"lone surrogate counts as one", u"\xD800xy"_s, 2, u"\xD800x"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Note::cut(c.text, c.n), c.expected);
    }
}

TEST(NoteTest, ExcerptOfCollapsesWhiteSpace)
{
    // Line breaks, tabs, the ideographic and no-break spaces and U+FEFF all collapse to one space,
    // and markers stay, unlike in titles. Collapsing comes before the cut: 100 + 1 + 59 makes 160,
    // whereas cutting first would leave only 57 of the b's.
    const std::vector<TextCase> cases{
        {"runs collapsed and trimmed", u"  a\n\n b\tc  "_s, u"a b c"_s},
        {"markers stay", u"☐ a\n• b"_s, u"☐ a • b"_s},
        {"wide spaces", u"a\u3000\u00A0b\uFEFF"_s, u"a b"_s},
        {"cut to 160", QString(100, u'a') + u"   "_s + QString(100, u'b'),
         QString(100, u'a') + u" "_s + QString(59, u'b')},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Note::excerptOf(c.input), c.expected);
    }
}

TEST(NoteTest, ParseTagsKeepsFirstOccurrences)
{
    struct Case {
        const char *name;
        QString text;
        QStringList tags;
    };
    // A tag runs from the hash to white space, another hash, or a comma or full stop in its ASCII
    // or Chinese form, including 、. Other punctuation belongs to the tag, as in "c++;x". A hash
    // with nothing after it gives no tag, and duplicates are compared by exact case.
    const std::vector<Case> cases{
        {"duplicates once, in order", u"list #a #b, #a #c。"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"no space needed before", u"a#b"_s, {u"b"_s}},
        {"full-width comma ends", u"#标签，下一句"_s, {u"标签"_s}},
        {"point ends", u"#a.b"_s, {u"a"_s}},
        {"hash ends", u"#a#b"_s, {u"a"_s, u"b"_s}},
        {"ideographic comma ends", u"#x、y"_s, {u"x"_s}},
        {"case-sensitive", u"#Tag #tag"_s, {u"Tag"_s, u"tag"_s}},
        {"bare hash", u"# #\n#"_s, {}},
        {"other punctuation stays", u"#c++;x"_s, {u"c++;x"_s}},
        {"beyond the basic plane", u"#😀 #"_s, {u"😀"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Note::parseTags(c.text), c.tags);
    }
}

TEST(NoteTest, FormatTimeUsesLocalTime)
{
    // Building the time stamps in local time makes the expected texts independent of the machine's
    // time zone. The seconds are fixed at 59 to show that they are dropped, not rounded up into
    // the next minute.
    const auto local = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, 59), Qt::LocalTime).toMSecsSinceEpoch();
    };
    EXPECT_EQ(Note::formatTime(local(2024, 3, 7, 9, 5)), u"2024-03-07 09:05"_s);
    EXPECT_EQ(Note::formatTime(local(1999, 12, 31, 23, 59)), u"1999-12-31 23:59"_s);
    EXPECT_EQ(Note::formatTime(local(12024, 1, 2, 0, 0)), u"12024-01-02 00:00"_s);
}

TEST(NoteTest, FormatDurationRoundsToSeconds)
{
    struct Case {
        qint64 ms;
        QString text;
    };
    // Rounding to whole seconds comes before the split into minutes, so 59500 ms becomes 60 s and
    // then 01:00, never 00:60. Minutes do not roll over into hours: 7500000 ms is 7500 s, shown as
    // 125:00.
    const std::vector<Case> cases{
        {0, u"00:00"_s},      {499, u"00:00"_s},     {500, u"00:01"_s},      {59500, u"01:00"_s},
        {125000, u"02:05"_s}, {3599499, u"59:59"_s}, {7500000, u"125:00"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(Note::formatDuration(c.ms), c.text);
    }
}

TEST(NoteTest, EnumNamesFallBackToFirstValue)
{
    // Names match by exact case, and an unknown or empty one gives Memo, Markdown or Active
    // instead of an error. The block kinds differ: their lookup returns no value.
    EXPECT_EQ(noteKindFromName(u"doc"_s), NoteKind::Doc);
    EXPECT_EQ(noteKindFromName(u"mindmap"_s), NoteKind::Mindmap);
    EXPECT_EQ(noteKindFromName(u"whiteboard"_s), NoteKind::Memo);
    EXPECT_EQ(noteKindFromName(u"Doc"_s), NoteKind::Memo);
    EXPECT_EQ(noteKindFromName({}), NoteKind::Memo);
    EXPECT_EQ(docFormatFromName(u"paper"_s), DocFormat::Paper);
    EXPECT_EQ(docFormatFromName(u"PAPER"_s), DocFormat::Markdown);
    EXPECT_EQ(memoStatusFromName(u"done"_s), MemoStatus::Done);
    EXPECT_EQ(memoStatusFromName(u"closed"_s), MemoStatus::Active);

    for (const NoteKind kind : {NoteKind::Memo, NoteKind::Doc, NoteKind::Mindmap})
        EXPECT_EQ(noteKindFromName(noteKindName(kind)), kind);
    EXPECT_EQ(docFormatName(DocFormat::Paper), u"paper"_s);
    EXPECT_EQ(memoStatusName(MemoStatus::Done), u"done"_s);
}

TEST(NoteTest, PaperIsADocByFormatOrPdfTag)
{
    struct Case {
        const char *name;
        NoteKind kind;
        DocFormat format;
        QStringList tags;
        bool paper;
    };
    // The kind must be Doc; after that either the paper format or a tag spelled exactly "PDF" is
    // enough. Neither counts on a memo or a mind map, and "pdf" does not match.
    const std::vector<Case> cases{
        {"paper format", NoteKind::Doc, DocFormat::Paper, {}, true},
        {"PDF tag on markdown doc", NoteKind::Doc, DocFormat::Markdown, {u"x"_s, u"PDF"_s}, true},
        {"plain doc", NoteKind::Doc, DocFormat::Markdown, {u"pdf"_s}, false},
        {"memo tagged PDF", NoteKind::Memo, DocFormat::Markdown, {u"PDF"_s}, false},
        {"mind map in paper format", NoteKind::Mindmap, DocFormat::Paper, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Note note{.kind = c.kind, .docFormat = c.format, .tags = c.tags};
        EXPECT_EQ(note.isPaper(), c.paper);
    }
}

// GoogleTest builds a new fixture for each test, so changes to the row do not reach other tests.
// Within one test they stay, which matters in the loops below.
class NoteFromRowTest : public testing::Test {
protected:
    // A valid memo row with every column filled.
    QVariantMap row{
        {u"id"_s, 7LL},
        {u"uuid"_s, u"u-1"_s},
        {u"kind"_s, u"memo"_s},
        {u"doc_format"_s, u"markdown"_s},
        {u"memo_status"_s, u"done"_s},
        {u"title"_s, u"T"_s},
        {u"text"_s, u"☐ old"_s},
        {u"excerpt"_s, u"old"_s},
        {u"doc"_s, uR"({"v":1,"b":[{"k":"bullet","x":"stored"}]})"_s},
        {u"created_at"_s, 1000LL},
        {u"updated_at"_s, 2000LL},
        {u"pinned"_s, 1LL},
        {u"audio"_s, u"r.m4a"_s},
        {u"duration_ms"_s, 3000LL},
        {u"deleted_at"_s, QVariant()},
        {u"content"_s, QVariant()},
        {u"project_uuid"_s, u"p-1"_s},
        {u"source_path"_s, QVariant()},
    };
    QStringList converted; // Markdown handed to the converter

    Note::MarkdownToDoc converter()
    {
        // The function holds a pointer to the fixture and may run long after fromRow returns, so a
        // note must not have its blocks first read after the fixture is gone. The "md:" prefix
        // marks text that came through here.
        return [this](const QString &markdown) {
            converted.append(markdown);
            return NoteDoc({DocBlock{.text = u"md:"_s + markdown}});
        };
    }

    Note read()
    {
        const Result<Note> note = Note::fromRow(row, {u"b"_s, u"a"_s}, converter());
        // A function that returns a value cannot use ASSERT_TRUE, so a failed read is recorded
        // here and an empty note is returned for the test to go on with.
        EXPECT_TRUE(note.ok()) << note.error().message.toStdString();
        return note.ok() ? note.value() : Note{};
    }
};

TEST_F(NoteFromRowTest, ReadsEveryColumn)
{
    const Note note = read();
    EXPECT_EQ(note.id, 7);
    EXPECT_EQ(note.uuid, u"u-1"_s);
    EXPECT_EQ(note.kind, NoteKind::Memo);
    EXPECT_EQ(note.memoStatus, MemoStatus::Done);
    EXPECT_EQ(note.title, u"T"_s);
    EXPECT_EQ(note.text, u"☐ old"_s);
    EXPECT_EQ(note.excerpt, u"old"_s);
    // The bullet can only come from the doc column, since the legacy text would have given "☐
    // old".
    EXPECT_EQ(note.doc, NoteDoc({DocBlock{.kind = BlockKind::Bullet, .text = u"stored"_s}}));
    EXPECT_EQ(note.createdAt, 1000);
    EXPECT_EQ(note.updatedAt, 2000);
    EXPECT_TRUE(note.pinned);
    EXPECT_EQ(note.audio, u"r.m4a"_s);
    EXPECT_EQ(note.durationMs, 3000);
    // Having b before a shows that tags keep the caller's order and are not sorted.
    EXPECT_EQ(note.tags, QStringList({u"b"_s, u"a"_s}));
    EXPECT_FALSE(note.deletedAt.has_value());
    EXPECT_EQ(note.projectUuid, u"p-1"_s);
    EXPECT_FALSE(note.isLinkedLocal());
    EXPECT_TRUE(converted.isEmpty());
}

TEST_F(NoteFromRowTest, EmptyColumnsReadAsDefaults)
{
    // Text and the two times are left filled because they are required: without them fromRow
    // fails, as a later test checks.
    for (const char *column : {"id", "uuid", "kind", "doc_format", "memo_status", "title", "excerpt", "audio",
                               "duration_ms", "project_uuid"})
        row.insert(QString::fromLatin1(column), QVariant());
    row.insert(u"deleted_at"_s, 0LL);
    row.insert(u"source_path"_s, u"/w/a.md"_s);
    const Note note = read();
    EXPECT_EQ(note.id, 0);
    EXPECT_EQ(note.uuid, QString());
    EXPECT_EQ(note.kind, NoteKind::Memo);
    EXPECT_EQ(note.docFormat, DocFormat::Markdown);
    EXPECT_EQ(note.memoStatus, MemoStatus::Active);
    EXPECT_EQ(note.durationMs, 0);
    EXPECT_EQ(note.deletedAt, std::optional<qint64>(0)); // purged, not live
    EXPECT_TRUE(note.isLinkedLocal());
}

TEST_F(NoteFromRowTest, PinnedOnlyForOne)
{
    // Text "1" and true would both convert to the number 1, so the column's type has to be checked
    // as well as its value. The row's default 1LL also counts as pinned, as ReadsEveryColumn
    // shows.
    const std::vector<std::pair<const char *, QVariant>> cases{
        {"int 1", QVariant(1)},       {"zero", QVariant(0LL)}, {"two", QVariant(2LL)},
        {"text 1", QVariant(u"1"_s)}, {"null", QVariant()},    {"true", QVariant(true)},
    };
    for (const auto &[name, value] : cases) {
        SCOPED_TRACE(name);
        row.insert(u"pinned"_s, value);
        // Wrapping the name in a string_view compares characters; two plain C strings would
        // compare by address.
        EXPECT_EQ(read().pinned, std::string_view(name) == "int 1");
    }
}

TEST_F(NoteFromRowTest, ChoosesWhereTheBlocksComeFrom)
{
    struct Case {
        const char *name;
        QString kind;
        QVariant content;
        QVariant doc;
        QString firstText;
    };
    // Content is used only for docs and mind maps and then goes through the converter. Otherwise
    // the doc column is decoded, and if it is null or unreadable the blocks are built from the
    // text column. Its "☐ old" is no list syntax, so the box stays in the text.
    const std::vector<Case> cases{
        {"doc with content converts Markdown", u"doc"_s, u"# H"_s, QVariant(), u"md:# H"_s},
        {"mind map with content converts Markdown", u"mindmap"_s, u"- a"_s, QVariant(), u"md:- a"_s},
        {"memo ignores content", u"memo"_s, u"# H"_s, uR"({"b":[{"x":"json"}]})"_s, u"json"_s},
        {"doc without content reads doc column", u"doc"_s, QVariant(), uR"({"b":[{"x":"json"}]})"_s, u"json"_s},
        {"unreadable doc falls back to legacy text", u"memo"_s, QVariant(), u"{broken"_s, u"☐ old"_s},
        {"missing doc falls back to legacy text", u"memo"_s, QVariant(), QVariant(), u"☐ old"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three columns are set each time, so nothing carries over from the case before.
        row.insert(u"kind"_s, c.kind);
        row.insert(u"content"_s, c.content);
        row.insert(u"doc"_s, c.doc);
        EXPECT_EQ(read().doc.blocks().first().text, c.firstText);
    }
}

TEST_F(NoteFromRowTest, BlocksAreWorkedOutWhenFirstRead)
{
    row.insert(u"kind"_s, u"doc"_s);
    row.insert(u"content"_s, u"# H"_s);
    const Note note = read();
    EXPECT_TRUE(converted.isEmpty()) << "a note that is only listed never converts its Markdown";

    // The copy is taken before any blocks are read. If each note kept its own result, the two
    // reads below would leave two entries in the list instead of one.
    const Note copy = note;
    EXPECT_EQ(copy.doc.blocks().first().text, u"md:# H"_s);
    EXPECT_EQ(note.doc.blocks().first().text, u"md:# H"_s);
    EXPECT_EQ(converted, QStringList{u"# H"_s}) << "copies share the one conversion";
}

TEST_F(NoteFromRowTest, FailsWithoutTextOrTimes)
{
    // Values are not converted: a number is no text, and "1000" and 2.5 are no times, although
    // QVariant could turn them into integers.
    const std::vector<std::pair<QString, QVariant>> cases{
        {u"text"_s, QVariant()},       {u"text"_s, QVariant(5LL)},
        {u"created_at"_s, QVariant()}, {u"created_at"_s, QVariant(u"1000"_s)},
        {u"updated_at"_s, QVariant()}, {u"updated_at"_s, QVariant(2.5)},
    };
    for (const auto &[column, value] : cases) {
        SCOPED_TRACE(column.toStdString() + " = " + value.toString().toStdString());
        // A fresh copy keeps one column broken at a time; otherwise the message could name a
        // column spoiled in an earlier round.
        QVariantMap broken = row;
        broken.insert(column, value);
        const Result<Note> note = Note::fromRow(broken, {}, converter());
        ASSERT_FALSE(note.ok());
        EXPECT_TRUE(note.error().message.contains(column));
    }
    // A missing column has to fail just as a null one does.
    row.remove(u"text"_s);
    EXPECT_FALSE(Note::fromRow(row, {}, converter()).ok());
}

} // namespace
