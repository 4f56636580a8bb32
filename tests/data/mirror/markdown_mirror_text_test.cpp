/*
 * Pins the file names and the Markdown text that the mirror derives from notes, spaces and scenes.
 * Small builders make a note with a known date and uuid, tests change the fields they care about,
 * and the result is compared with literal strings. Hostile titles and uuids go through the same
 * calls as plain ones, and a front matter parser then shows whether one of them added a key. Dates
 * are formatted in local time, so the last test switches the process's time zone and takes
 * QDateTime as its reference.
 */
#include "app/common/char_classes.h"
#include "app/data/mirror/markdown_mirror.h"
#include "app/data/memory/memory_context_renderer.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <QDateTime>
#include <ctime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The time is read in the zone in force at the call, so the same arguments give other milliseconds
// in another zone. The mirror formats in local time too, which lets the tests expect literal dates
// whatever zone the machine runs in.
qint64 localMs(int year, int month, int day, int hour = 12, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

// The fixed creation day is why expected note names begin with "2024-03-05-", and the default uuid
// is why they end in "-1234abcd.md". The row id stays unset, so tests that depend on it must
// assign it.
Note noteTitled(const QString &title, const QString &uuid = u"1234abcd-ef01-4a5b-8c9d-0123456789ab"_s)
{
    Note note;
    note.uuid = uuid;
    note.title = title;
    note.createdAt = localMs(2024, 3, 5);
    note.updatedAt = note.createdAt;
    return note;
}

// A name is the creation date, the title part and up to eight hex digits of the uuid, joined by
// "-". In "a/b: c?  d" the slash becomes one "-", and the runs ": " and "?  " become one each,
// giving "a-b-c-d". A title with nothing left after this becomes "untitled".
TEST(MarkdownMirrorNames, NoteFileNamesKeepOnlyWhatOneFolderEntryCanHold)
{
    // Fifty characters, ten over the 40 the title part may hold, so the last ten must go.
    const QString fifty = u"abcdefghij"_s.repeated(5);
    const QString emoji = u"😀"_s; // two UTF-16 code units, one code point
    struct Case {
        QString title;
        QString uuid;
        QString expected;
    };
    // For the uuid "../../etc/passwd" the hex digits left are e and c from "etc", then a and d
    // from "passwd", hence "ecad". Fewer than eight digits are not padded, and more than eight are
    // cut with their case kept, as "ABCDEF0123" shows.
    const Case cases[] = {
        {u"a/b: c?  d"_s, u"1234abcd-0000"_s, u"2024-03-05-a-b-c-d-1234abcd.md"_s},
        {QString(), u"1234abcd"_s, u"2024-03-05-untitled-1234abcd.md"_s},
        {u" \t/?:*  \"<>| \r\n"_s, u"1234abcd"_s, u"2024-03-05-untitled-1234abcd.md"_s},
        {u"--Draft  one--"_s, u"1234abcd"_s, u"2024-03-05-Draft-one-1234abcd.md"_s},
        {fifty, u"1234abcd"_s, u"2024-03-05-"_s + fifty.first(40) + u"-1234abcd.md"_s},
        // 41 emoji: cut after 40 code points, never inside one.
        {emoji.repeated(41), u"1234abcd"_s, u"2024-03-05-"_s + emoji.repeated(40) + u"-1234abcd.md"_s},
        // Control characters count as replaced; dots stay inside one name.
        {u"a\u0000b\u0007c\u007f../d"_s, u"1234abcd"_s, u"2024-03-05-a-b-c-..-d-1234abcd.md"_s},
        // An unpaired surrogate is written as the replacement character.
        {u"x"_s + QChar(0xD800) + u"y"_s, u"1234abcd"_s, u"2024-03-05-x\uFFFDy-1234abcd.md"_s},
        // The uuid8 keeps hex digits only, whatever a peer sent.
        {u"t"_s, u"../../etc/passwd"_s, u"2024-03-05-t-ecad.md"_s},
        {u"t"_s, u"12-34"_s, u"2024-03-05-t-1234.md"_s},
        {u"t"_s, u"ABCDEF0123"_s, u"2024-03-05-t-ABCDEF01.md"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarkdownMirror::fileNameFor(noteTitled(c.title, c.uuid)), c.expected) << c.title.toStdString();
}

// Notes that share one name, in the order of their row ids: the first keeps
// it, the later ones end in all their uuid's hex digits, and in "-n" and
// their row id where those would not tell them apart.
TEST(MarkdownMirrorNames, NotesThatShareANameGetLongerOnesInTheOrderOfTheirIds)
{
    // Title and date are equal for these notes, so their names can differ only through the uuid
    // and the row id.
    const auto note = [](qint64 id, const QString &uuid) {
        Note n = noteTitled(u"Same"_s, uuid);
        n.id = id;
        return n;
    };
    // Names come back in the order of the notes passed in. Note 7 finds the short name taken and
    // uses its 32 hex digits; note 9 loses the "x", meets that same long name and adds "-n9". Note
    // 12 has just eight digits, so its long form equals the taken short one and it goes straight
    // to "-n12".
    const QStringList names = MarkdownMirror::fileNamesFor({
        note(3, u"1234abcd-ef01-4a5b-8c9d-0123456789ab"_s),
        note(7, u"1234abcd-0000-4000-8000-000000000000"_s),
        note(9, u"1234abcd-0000-4000-8000-000000000000x"_s), // the same hex digits
        note(12, u"1234abcd"_s),                            // no more hex digits than the short name
    });
    EXPECT_EQ(names, (QStringList{
                         u"2024-03-05-Same-1234abcd.md"_s,
                         u"2024-03-05-Same-1234abcd000040008000000000000000.md"_s,
                         u"2024-03-05-Same-1234abcd000040008000000000000000-n9.md"_s,
                         u"2024-03-05-Same-1234abcd-n12.md"_s,
                     }));
    EXPECT_EQ(MarkdownMirror::fileNamesFor({note(5, u"1234abcd-1"_s)}),
              QStringList{u"2024-03-05-Same-1234abcd.md"_s}) << "alone, a note keeps its name";
}

// The keys of a file's front matter, one per line between the "---" lines;
// fails the test when any of it holds a control character other than the
// line feeds or a bidi control.
QStringList frontMatterKeys(const QString &text)
{
    // The search starts after the opening "---" and its line feed, four characters, so the opening
    // line can't be taken for the closing one.
    const qsizetype end = text.indexOf(u"\n---\n"_s, 4);
    // ASSERT_TRUE can't be used in a function that returns a value, so a failure here is recorded
    // and the code runs on. That is why the length below is clamped to zero when no closing line
    // was found.
    EXPECT_TRUE(text.startsWith(u"---\n"_s) && end > 0) << text.toStdString();
    const QString header = text.sliced(4, std::max<qsizetype>(0, end - 4));
    QStringList keys;
    for (const QString &line : header.split(u'\n')) {
        // Splitting has already removed the line feeds, so a line break found here is another
        // kind, such as a carriage return or U+2028.
        for (const QChar c : line)
            EXPECT_FALSE(isControlChar(c) || isBidiControl(c) || isLineBreakChar(c))
                << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << line.toStdString();
        // The part before the first colon is the key, so colons in a value do no harm. A line
        // without a colon is returned whole and shows up as an unexpected key.
        keys.append(line.section(u':', 0, 0));
    }
    return keys;
}

// Bidi controls would show a name in another order than it is stored ("exe.
// pdf" for "fdp.exe"), control characters and line breaks would break a
// name or start a key of the front matter: names lose them and the title's
// scalar is one clean line, while the rest of the title stays.
TEST(MarkdownMirrorNames, TitlesLoseControlAndBidiCharactersAndKeepTheRest)
{
    // One title has two cleaned forms. File names turn spaces, line breaks and control characters
    // into "-", while the quoted scalar turns line breaks and tabs into a space and drops other
    // control characters. Both drop bidi controls without a substitute.
    struct Case {
        const char *what;
        QString title;
        QString namePart;
        QString scalar; // between the quotes of "title: "
    };
    // Dashes of the title itself are not merged with the replaced ones: in "x\n---\nevil: true"
    // each line feed gives one "-" beside the three already there, so the name has five. U+200D is
    // kept because it joins two emoji into one picture. CR LF counts as one break and leaves one
    // space.
    const Case cases[] = {
        {"right-to-left override", u"invoice\u202Efdp.exe"_s, u"invoicefdp.exe"_s, u"invoicefdp.exe"_s},
        {"marks", u"a\u200Eb\u200Fc\u061Cd"_s, u"abcd"_s, u"abcd"_s},
        {"isolates", u"\u2066x\u2067y\u2068z\u2069"_s, u"xyz"_s, u"xyz"_s},
        {"embeddings", u"\u202Ap\u202Bq\u202Cr\u202Ds"_s, u"pqrs"_s, u"pqrs"_s},
        {"line feed, return, tab", u"one\ntwo\rthree\tfour"_s, u"one-two-three-four"_s, u"one two three four"_s},
        {"CR LF", u"a\r\nb"_s, u"a-b"_s, u"a b"_s},
        {"NUL, ESC, NEL, C1", u"a"_s + QChar(0) + u"b\u001Bc\u0085d\u009Fe"_s, u"a-b-c-d-e"_s, u"abc de"_s},
        {"line and paragraph separators", u"x\u2028y\u2029z"_s, u"x-y-z"_s, u"x y z"_s},
        {"a key of its own", u"x\n---\nevil: true"_s, u"x-----evil-true"_s, u"x --- evil: true"_s},
        {"CJK", u"读书笔记：第一章"_s, u"读书笔记：第一章"_s, u"读书笔记：第一章"_s},
        {"emoji with joiners", u"🚀 Launch 👩\u200D💻"_s, u"🚀-Launch-👩\u200D💻"_s, u"🚀 Launch 👩\u200D💻"_s},
    };
    // Keys in the order they are written for a note without a project. The whole list is compared,
    // so an added, missing or moved key fails.
    const QStringList keys = {u"uuid"_s,   u"kind"_s,       u"title"_s,     u"tags"_s,
                              u"pinned"_s, u"created_at"_s, u"updated_at"_s};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Note note = noteTitled(c.title);
        // The same text as a tag shows that list items are cleaned like the title.
        note.tags = {c.title};
        EXPECT_EQ(MarkdownMirror::fileNameFor(note), u"2024-03-05-"_s + c.namePart + u"-1234abcd.md"_s);
        const QString text = MarkdownMirror::renderNote(note, std::nullopt);
        EXPECT_EQ(frontMatterKeys(text), keys);
        // The line feeds on both sides make this match a whole line, so leftovers before or after
        // the quotes would fail.
        EXPECT_TRUE(text.contains(u"\ntitle: \""_s + c.scalar + u"\"\n"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"\ntags: [\""_s + c.scalar + u"\"]\n"_s)) << text.toStdString();

        // A space's name follows the same rules, but its file name carries no date.
        Project space;
        space.uuid = u"5f2e09aa-0000"_s;
        space.name = c.title;
        EXPECT_EQ(MarkdownMirror::fileNameForProject(space), c.namePart + u"-5f2e09aa.md"_s);
        EXPECT_TRUE(MarkdownMirror::renderProject(space, {}).contains(u"\nname: \""_s + c.scalar + u"\"\n"_s));
    }
}

// A uuid a peer sent may hold a line break; only well-formed ones reach the
// front matter, so none can add a key.
TEST(MarkdownMirrorRender, OnlyWellFormedUuidsAreWrittenInFrontMatter)
{
    // Written raw, this uuid would put "evil" among the keys. The file name can still use it,
    // since it takes just the first eight hex digits.
    const QString injected = u"1234abcd-ef01\nevil: true"_s;
    Note note = noteTitled(u"t"_s, injected);
    // The bidi control makes this uuid ill-formed, so the project_uuid line is left out. The
    // project line stays, because its path is passed to renderNote separately.
    note.projectUuid = u"p\u202E1"_s;
    const QString noteText = MarkdownMirror::renderNote(note, u"Home"_s);
    EXPECT_EQ(frontMatterKeys(noteText), (QStringList{u"kind"_s, u"title"_s, u"tags"_s, u"pinned"_s, u"project"_s,
                                                      u"created_at"_s, u"updated_at"_s}));
    EXPECT_EQ(MarkdownMirror::fileNameFor(note), u"2024-03-05-t-1234abcd.md"_s);

    note.uuid = u"hl_1714000000000_k3j9x2"_s; // letters, digits, "-" and "_" are well-formed
    note.projectUuid = u"space-1"_s;
    // Matching from the first character also pins uuid as the first key.
    EXPECT_TRUE(
        MarkdownMirror::renderNote(note, std::nullopt).startsWith(u"---\nuuid: hl_1714000000000_k3j9x2\nkind: "_s));
    EXPECT_TRUE(MarkdownMirror::renderNote(note, std::nullopt).contains(u"\nproject_uuid: space-1\n"_s));

    // The three uuids are ill-formed and their lines disappear. The workspace path is free text,
    // so it is cleaned and kept; a raw line break in it would show as one more entry in the list.
    Project space;
    space.uuid = injected;
    space.name = u"S"_s;
    space.parentUuid = u"a b"_s;
    space.mainDocUuid = u"c\rd: e"_s;
    space.workspacePath = u"/w\n---"_s;
    EXPECT_EQ(frontMatterKeys(MarkdownMirror::renderProject(space, {})),
              (QStringList{u"name"_s, u"status"_s, u"workspace_path"_s, u"created_at"_s, u"updated_at"_s}));

    // Scenes are written by another renderer, which must keep the same header rules. The slug is
    // treated as text, not as a uuid: it is cleaned to one line and quoted instead of being left
    // out.
    MemoryScene scene;
    scene.uuid = injected;
    scene.slug = u"a\nb: c"_s;
    scene.name = u"N\u2066"_s;
    const QString sceneText = MemoryContextRenderer::renderScene(scene, {}, true);
    EXPECT_EQ(frontMatterKeys(sceneText), (QStringList{u"slug"_s, u"name"_s, u"category"_s, u"updated_at"_s}));
    EXPECT_TRUE(sceneText.contains(u"\nslug: \"a b: c\"\nname: \"N\"\n"_s)) << sceneText.toStdString();
}

TEST(MarkdownMirrorNames, SpaceAndSceneFileNames)
{
    Project space;
    space.name = u"Deep: Work / 2025"_s;
    space.uuid = u"5f2e09aa-1111-2222-3333-444455556666"_s;
    // Both ": " and " / " are runs of replaced characters, so each gives a single "-".
    EXPECT_EQ(MarkdownMirror::fileNameForProject(space), u"Deep-Work-2025-5f2e09aa.md"_s);

    // A slug becomes the file name unchanged when it is made of ASCII letters, digits, "-" or "_"
    // and has 1 to 100 characters. Otherwise the name is "scene-" and eight digits of the uuid, so
    // a slug can't bring in a path separator, a leading dot or an empty name.
    struct Case {
        QString slug;
        QString expected;
    };
    const Case cases[] = {
        {u"reading"_s, u"reading.md"_s},
        {u"deep-work_2"_s, u"deep-work_2.md"_s},
        {u"../../x"_s, u"scene-9a8b7c6d.md"_s},
        {u"a/b"_s, u"scene-9a8b7c6d.md"_s},
        {u".hidden"_s, u"scene-9a8b7c6d.md"_s},
        {QString(), u"scene-9a8b7c6d.md"_s},
        {u"阅读"_s, u"scene-9a8b7c6d.md"_s},
        {u"a"_s.repeated(101), u"scene-9a8b7c6d.md"_s},
        {u"a"_s.repeated(100), u"a"_s.repeated(100) + u".md"_s},
    };
    for (const Case &c : cases) {
        MemoryScene scene;
        scene.uuid = u"9a8b7c6d-0000-4000-8000-000000000000"_s;
        scene.slug = c.slug;
        EXPECT_EQ(MarkdownMirror::fileNameForScene(scene), c.expected) << c.slug.toStdString();
    }
}

TEST(MarkdownMirrorRender, AMemoFileHasFrontMatterAndItsBlocksAsMarkdown)
{
    const ShownLanguage english(true);
    // Holds a quote, a backslash followed by "now", and a real line feed. The scalar escapes the
    // first two with a backslash and turns the line feed into a space.
    Note memo = noteTitled(u"Say \"hi\"\\now\nthen"_s);
    memo.kind = NoteKind::Memo;
    memo.memoStatus = MemoStatus::Done;
    memo.tags = {u"work"_s, u"a\"b"_s};
    memo.pinned = true;
    memo.projectUuid = u"space-1"_s;
    // Single-digit parts check the zero padding, as in "09:05:00.007".
    memo.createdAt = localMs(2025, 3, 7, 9, 5, 0, 7);
    memo.updatedAt = localMs(2025, 3, 8, 23, 59, 58, 123);
    // The empty block at the end must leave no trace: the file ends with the line feed after
    // "eggs".
    memo.doc = NoteDoc({DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"buy milk"_s},
                        DocBlock{.kind = BlockKind::Bullet, .text = u"eggs"_s}, DocBlock{}});

    const QString expected = u"---\n"
                             "uuid: 1234abcd-ef01-4a5b-8c9d-0123456789ab\n"
                             "kind: memo\n"
                             "title: \"Say \\\"hi\\\"\\\\now then\"\n"
                             "tags: [\"work\", \"a\\\"b\"]\n"
                             "pinned: true\n"
                             "memo_status: done\n"
                             "project_uuid: space-1\n"
                             "project: \"Home / Errands\"\n"
                             "created_at: 2025-03-07T09:05:00.007\n"
                             "updated_at: 2025-03-08T23:59:58.123\n"
                             "---\n"
                             "\n"
                             "- [x] buy milk\n"
                             "- eggs\n"_s;
    EXPECT_EQ(MarkdownMirror::renderNote(memo, u"Home / Errands"_s), expected);
}

TEST(MarkdownMirrorRender, ADocumentFileCarriesItsOwnMarkdownWithoutTrailingSpace)
{
    Note doc = noteTitled(u"Plan"_s);
    doc.kind = NoteKind::Doc;
    doc.memoStatus = MemoStatus::Done; // only memos say so
    doc.projectUuid = u"space-1"_s;
    // The spaces after "steps" and the blank lines are trimmed, and one line feed then ends the
    // file.
    doc.content = u"# Plan\n\nsteps  \n\n\n"_s;
    const QString text = MarkdownMirror::renderNote(doc, std::nullopt);
    EXPECT_FALSE(text.contains(u"memo_status"_s));
    EXPECT_TRUE(text.contains(u"\nproject_uuid: space-1\ncreated_at: "_s)) << "no path, no project line";
    EXPECT_TRUE(text.contains(u"\npinned: false\n"_s));
    EXPECT_TRUE(text.contains(u"\ntags: []\n"_s));
    EXPECT_TRUE(text.endsWith(u"---\n\n# Plan\n\nsteps\n"_s)) << text.toStdString();

    // Without content of its own a document falls back to its blocks.
    doc.content.clear();
    // With the content cleared, this block is the sole source of the body.
    doc.doc = NoteDoc({DocBlock{.text = u"from blocks"_s}});
    EXPECT_TRUE(MarkdownMirror::renderNote(doc, u""_s).endsWith(u"---\n\nfrom blocks\n"_s));
}

TEST(MarkdownMirrorRender, ASpaceFileListsItsNotesWithTheMainDocumentFirstMarked)
{
    Project space;
    space.uuid = u"5f2e09aa-0000"_s;
    space.name = u"Research"_s;
    // The brief goes into the body as it is, quotes included, while the quotes in the workspace
    // path are escaped because that value sits in the front matter.
    space.brief = u"Papers \"to read\""_s;
    space.status = ProjectStatus::Archived;
    space.parentUuid = u"parent-1"_s;
    space.mainDocUuid = u"bbbbbbbb-2"_s;
    space.workspacePath = u"/home/u/\"w\""_s;
    space.createdAt = localMs(2025, 1, 2, 3, 4, 5, 6);
    // One millisecond after the creation time, so swapping the two would be noticed.
    space.updatedAt = localMs(2025, 1, 2, 3, 4, 5, 7);

    // The untitled note is passed first and is listed first, so the list keeps the order given.
    // The main document gets its mark from a uuid equal to mainDocUuid, not from its place.
    Note untitled = noteTitled(QString(), u"aaaaaaaa-1"_s);
    untitled.kind = NoteKind::Mindmap;
    Note main = noteTitled(u"Main doc"_s, u"bbbbbbbb-2"_s);
    main.kind = NoteKind::Doc;

    // The language changes the section heading, the placeholder for a missing title and the main
    // document's mark. Keys, kinds and link targets must stay the same, and the placeholder in the
    // link text differs from the "untitled" in the file name.
    for (const bool english : {true, false}) {
        const ShownLanguage language(english);
        const QString expected =
            u"---\n"
            "uuid: 5f2e09aa-0000\n"
            "name: \"Research\"\n"
            "status: archived\n"
            "parent_uuid: parent-1\n"
            "main_doc_uuid: bbbbbbbb-2\n"
            "workspace_path: \"/home/u/\\\"w\\\"\"\n"
            "created_at: 2025-01-02T03:04:05.006\n"
            "updated_at: 2025-01-02T03:04:05.007\n"
            "---\n"
            "\n"
            "# Research\n"
            "\n"
            "Papers \"to read\"\n"
            "\n"_s +
            (english ? u"## Linked Notes (2)\n\n- [(Untitled)](../notes/2024-03-05-untitled-aaaaaaaa.md) (`mindmap`)\n"
                       "- [Main] [Main doc](../notes/2024-03-05-Main-doc-bbbbbbbb.md) (`doc`)\n"_s
                     : u"## 关联笔记 (2)\n\n- [（未命名）](../notes/2024-03-05-untitled-aaaaaaaa.md) (`mindmap`)\n"
                       "- [主文档] [Main doc](../notes/2024-03-05-Main-doc-bbbbbbbb.md) (`doc`)\n"_s);
        EXPECT_EQ(MarkdownMirror::renderProject(space, {untitled, main}), expected);
    }
}

TEST(MarkdownMirrorRender, ASpaceWithoutNotesSaysSo)
{
    Project space;
    space.uuid = u"u"_s;
    space.name = u"Empty"_s;
    const ShownLanguage english(true);
    const QString text = MarkdownMirror::renderProject(space, {});
    // Status followed directly by created_at shows that empty parent, main document and workspace
    // path fields write no line.
    EXPECT_TRUE(text.contains(u"\nstatus: active\ncreated_at: "_s)) << "no optional lines";
    EXPECT_TRUE(text.endsWith(u"---\n\n# Empty\n\n## Linked Notes (0)\n\n(No notes yet)\n"_s)) << text.toStdString();
}

} // namespace

namespace {

// Sets the zone for Qt and the C library alike, and back when it goes.
class ZoneForTest {
public:
    // The old value is saved before it is overwritten. Whether it was set is kept apart, since
    // qgetenv returns an empty array both for an unset variable and for an empty one.
    explicit ZoneForTest(const QByteArray &zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so it must be told to read TZ again after the
        // change.
        tzset();
    }
    ~ZoneForTest()
    {
        // An unset TZ means the system's own zone, whereas an empty one can mean UTC, so the
        // variable has to be removed again and not set to an empty value.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The mirror formats local times itself; they read as QDateTime's in zones
// with summer time, with offsets of half and three quarters of an hour, and
// at the edges of the range it formats itself.
TEST(MarkdownMirrorRender, LocalTimesReadAsQtWritesThem)
{
    // Milliseconds since the epoch. Negative values need rounding down: -1 is
    // 1969-12-31T23:59:59.999 in UTC, not a time with negative milliseconds. The two twelve-digit
    // ones after 1700000000123 lie on either side of the end of the year 9999 in UTC, where four
    // digits stop being enough.
    const qint64 times[] = {0,
                            999,
                            1711846799999, // the last millisecond before summer time in Berlin
                            1711846800000,
                            1729990799999, // and before it ends
                            1729990800000,
                            1700000000123,
                            253402300799999,
                            253402300800000,
                            -1,
                            -86400001};
    for (const char *zone : {"UTC", "Europe/Berlin", "Asia/Kathmandu", "America/St_Johns", "Pacific/Kiritimati"}) {
        // Lives for one round of the loop, so the original zone is back before the next one is
        // set.
        const ZoneForTest inZone(zone);
        for (const qint64 ms : times) {
            Note note = noteTitled(u"t"_s);
            note.createdAt = ms;
            // One millisecond later puts the two times on different sides of a change: from
            // 1711846799999 in Berlin, the creation time is 01:59:59.999 and the update time
            // 03:00:00.000.
            note.updatedAt = ms + 1;
            // The expected values must be built while inZone is alive, so that Qt and the mirror
            // work in the same zone.
            const QDateTime created = QDateTime::fromMSecsSinceEpoch(ms);
            const QDateTime updated = QDateTime::fromMSecsSinceEpoch(ms + 1);
            // The name uses the local day: 1700000000123 is 2023-11-14 in UTC but already
            // 2023-11-15 in Kiritimati, 14 hours ahead.
            EXPECT_TRUE(MarkdownMirror::fileNameFor(note).startsWith(created.toString(u"yyyy-MM-dd-"_s)))
                << zone << " " << ms;
            const QString text = MarkdownMirror::renderNote(note, std::nullopt);
            // The line feed in the format makes the milliseconds the end of the line, so a zone
            // offset written after them would fail.
            EXPECT_TRUE(text.contains(u"created_at: "_s + created.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz\n"_s)))
                << zone << " " << ms << "\n" << text.toStdString();
            EXPECT_TRUE(text.contains(u"updated_at: "_s + updated.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz\n"_s)))
                << zone << " " << ms;
        }
    }
}

} // namespace
