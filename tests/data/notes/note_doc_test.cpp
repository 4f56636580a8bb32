/*
 * Checks NoteDoc, a list of typed blocks, in its conversions: to and from JSON, from older plain
 * text, and into joined plain text. Further tests cover emptiness, the media file lists and the
 * names of block kinds. Most tests walk a local table, and SCOPED_TRACE puts the case name on a
 * failure. Small helpers build the expected blocks and leave unnamed fields at their defaults, so
 * a changed default in DocBlock shows up in these results.
 */
#include "app/data/notes/note_doc.h"

#include "tests/data/data_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A bold range is a start and an exclusive end in UTF-16 code units: {0, 2} over "😀b" covers just
// the emoji, which takes two units.
DocBlock text(const QString &t, QList<BoldRange> bold = {})
{
    // The kind stays at its default, which encodes as "text". Designated initialisers must follow
    // the member order of DocBlock.
    return DocBlock{.text = t, .bold = std::move(bold)};
}

DocBlock ordered(const QString &t)
{
    return DocBlock{.kind = BlockKind::Ordered, .text = t};
}

// Width and aspect keep their defaults, which encode writes as 0.78 and 1.3333333333333333.
DocBlock image(const QString &name = {})
{
    return DocBlock{.kind = BlockKind::Image, .image = name};
}

DocBlock audio(const QString &name = {})
{
    return DocBlock{.kind = BlockKind::Audio, .audio = name};
}

TEST(NoteDocTest, DecodeGivesNothingForUnusableText)
{
    struct Case {
        const char *name;
        QString json;
    };
    const std::vector<Case> cases{
        {"empty", u""_s},
        {"blank", u" \t\n\u3000"_s},
        {"not JSON", u"{\"b\":["_s},
        {"trailing garbage", uR"({"b":[{}]} x)"_s},
        {"array", u"[]"_s},
        {"no list", uR"({"v":1})"_s},
        {"empty list", uR"({"b":[]})"_s},
        {"list is text", uR"({"b":"x"})"_s},
        {"text is a number", uR"({"b":[{"k":"todo","x":5}]})"_s},
        {"one bad block spoils all", uR"({"b":[{"x":"fine"},{"k":"image","i":3}]})"_s},
        {"audio name not text", uR"({"b":[{"k":"audio","r":true}]})"_s},
        {"width not a number", uR"({"b":[{"k":"image","w":"wide"}]})"_s},
        {"aspect not a number", uR"({"b":[{"k":"image","a":[1]}]})"_s},
        {"length not a number", uR"({"b":[{"k":"audio","d":"5"}]})"_s},
        {"lone surrogate escape", uR"({"b":[{"x":"\ud800"}]})"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(NoteDoc::decode(c.json).has_value());
    }
}

TEST(NoteDocTest, DecodeReadsBlocksTolerantly)
{
    struct Case {
        const char *name;
        QString json;
        QList<DocBlock> blocks;
    };
    // Elements that are not objects are skipped, and if none remains a single default block stands
    // in. A bold pair must be two integers with 0 <= start < end, so [3,3], [5,2], [-1,4] and
    // [1.0,2] go and [0,4] stays; the end is not held to the text length. A length of 1500.9 is
    // cut to 1500, not rounded. 9007199254740993 is 2^53 + 1, which a double cannot hold, so the
    // value must be read as an integer.
    const std::vector<Case> cases{
        {"non-objects skipped to blank", uR"({"b":[1,2]})"_s, {DocBlock{}}},
        {"non-objects skipped among blocks", uR"({"b":[null,{"x":"a"},"x"]})"_s, {text(u"a"_s)}},
        {"unknown kind reads as text", uR"({"b":[{"k":"heading","x":"A"}]})"_s, {text(u"A"_s)}},
        {"kind not text reads as text", uR"({"b":[{"k":3,"x":"A"}]})"_s, {text(u"A"_s)}},
        {"checked on any kind", uR"({"b":[{"k":"text","c":true}]})"_s, {DocBlock{.checked = true}}},
        {"checked only by JSON true", uR"({"b":[{"k":"todo","c":1}]})"_s, {DocBlock{.kind = BlockKind::Todo}}},
        {"version not examined", uR"({"v":"seven","b":[{"x":"a"}],"extra":1})"_s, {text(u"a"_s)}},
        {"bad bold pairs dropped",
         uR"({"b":[{"x":"abcdef","b":[[3,3],[5,2],[-1,4],[1,2,3],[1.0,2],"x",[0,4]]}]})"_s,
         {text(u"abcdef"_s, {{0, 4}})}},
        {"bold not a list ignored", uR"({"b":[{"x":"a","b":{"0":1}}]})"_s, {text(u"a"_s)}},
        {"bold may point past the text", uR"({"b":[{"x":"a","b":[[0,99]]}]})"_s, {text(u"a"_s, {{0, 99}})}},
        {"null counts as absent", uR"({"b":[{"k":"image","x":null,"i":null,"w":null,"a":null}]})"_s, {image()}},
        {"media fields",
         uR"({"b":[{"k":"image","i":"p.png","w":0.5,"a":2},{"k":"audio","r":"r.m4a","d":1500.9}]})"_s,
         {DocBlock{.kind = BlockKind::Image, .image = u"p.png"_s, .imgWidth = 0.5, .imgAspect = 2.0},
          DocBlock{.kind = BlockKind::Audio, .audio = u"r.m4a"_s, .audioMs = 1500}}},
        {"integers stay exact",
         uR"({"b":[{"k":"audio","d":9007199254740993}]})"_s,
         {DocBlock{.kind = BlockKind::Audio, .audioMs = 9007199254740993LL}}},
        {"surrogate pairs in UTF-16 offsets", uR"({"b":[{"x":"😀b","b":[[0,2]]}]})"_s, {text(u"😀b"_s, {{0, 2}})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NoteDoc> doc = NoteDoc::decode(c.json);
        // The next line dereferences the optional, so the test has to stop here if decoding gave
        // nothing.
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->blocks(), c.blocks);
    }
}

TEST(NoteDocTest, EncodeWritesKeysInOrderAndOnlyWhereTheyApply)
{
    struct Case {
        const char *name;
        NoteDoc doc;
        QString json;
    };
    // The JSON is compared as text, so key order and number format count: a width of 1.0 keeps its
    // decimal point. Images write width and aspect, and audio its length, even without a file
    // name; the name key itself appears only when there is a name. Fields that do not belong to
    // the block's kind are left out, so a checked bullet loses its mark. Bold pairs are not
    // sorted.
    const std::vector<Case> cases{
        {"blank", NoteDoc::blank(), uR"({"v":1,"b":[{"k":"text","x":""}]})"_s},
        {"empty list gives blank", NoteDoc(QList<DocBlock>{}), uR"({"v":1,"b":[{"k":"text","x":""}]})"_s},
        {"checked to-do", NoteDoc({DocBlock{.kind = BlockKind::Todo, .checked = true}}),
         uR"({"v":1,"b":[{"k":"todo","c":true,"x":""}]})"_s},
        {"checked dropped off to-do", NoteDoc({DocBlock{.kind = BlockKind::Bullet, .checked = true, .text = u"a"_s}}),
         uR"({"v":1,"b":[{"k":"bullet","x":"a"}]})"_s},
        {"bold pairs in list order", NoteDoc({text(u"abcdef"_s, {{4, 6}, {0, 2}})}),
         uR"({"v":1,"b":[{"k":"text","x":"abcdef","b":[[4,6],[0,2]]}]})"_s},
        {"image without name", NoteDoc({image()}),
         uR"({"v":1,"b":[{"k":"image","x":"","w":0.78,"a":1.3333333333333333}]})"_s},
        {"image with name", NoteDoc({DocBlock{.kind = BlockKind::Image, .image = u"p.png"_s, .imgWidth = 1.0}}),
         uR"({"v":1,"b":[{"k":"image","x":"","i":"p.png","w":1.0,"a":1.3333333333333333}]})"_s},
        {"audio", NoteDoc({audio(), DocBlock{.kind = BlockKind::Audio, .audio = u"r.m4a"_s, .audioMs = 61000}}),
         uR"({"v":1,"b":[{"k":"audio","x":"","d":0},{"k":"audio","x":"","r":"r.m4a","d":61000}]})"_s},
        {"media fields only on their kind", NoteDoc({DocBlock{.text = u"t"_s, .image = u"p.png"_s, .audio = u"r"_s}}),
         uR"({"v":1,"b":[{"k":"text","x":"t"}]})"_s},
        {"escapes and non-ASCII", NoteDoc({text(u"\"q\"\n\\ 中😀"_s)}),
         uR"({"v":1,"b":[{"k":"text","x":"\"q\"\n\\ 中😀"}]})"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.doc.encode(), c.json);
    }
}

TEST(NoteDocTest, EncodeThenDecodeKeepsEveryField)
{
    // The values are picked to be easy to lose: bold ranges out of order, literal asterisks, a
    // line feed inside a block, and 0.1 + 0.2 and 1.0 / 3.0, which compare equal only if encode
    // writes enough digits.
    const NoteDoc doc({
        text(u"a😀 **b"_s, {{1, 3}, {0, 1}}),
        DocBlock{.kind = BlockKind::Todo, .text = u"open"_s},
        DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"line\nbreak"_s},
        DocBlock{.kind = BlockKind::Bullet, .text = u"\tindent"_s},
        ordered(u"x"_s),
        DocBlock{.kind = BlockKind::Image, .image = u"my pic.png"_s, .imgWidth = 0.1 + 0.2, .imgAspect = 1.0 / 3.0},
        DocBlock{.kind = BlockKind::Audio, .audio = u"r.m4a"_s, .audioMs = 9007199254740993LL},
    });
    const std::optional<NoteDoc> back = NoteDoc::decode(doc.encode());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, doc);
    EXPECT_EQ(back->encode(), doc.encode());
}

TEST(NoteDocTest, FromLegacyMakesOneBlockPerLine)
{
    struct Case {
        const char *name;
        QString legacy;
        QList<DocBlock> blocks;
    };
    // Bold offsets count in the text left after the item marker and the asterisks are removed: "-
    // [ ] **buy** milk" becomes "buy milk" with {0, 3}. An unpaired ** stays as text, and "****"
    // gives the empty range {1, 1}, which decode would drop. At most one space after a to-do box
    // is taken, so "- [ ]  two" keeps one. A carriage return stays in its line and keeps "- a\r"
    // from being read as a bullet.
    const std::vector<Case> cases{
        {"empty", u""_s, {DocBlock{}}},
        {"blank", u" \n\t\n"_s, {DocBlock{}}},
        {"one line of each kind",
         u"- [x] done\n* item\n12. step\nplain"_s,
         {DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"done"_s},
          DocBlock{.kind = BlockKind::Bullet, .text = u"item"_s}, ordered(u"step"_s), text(u"plain"_s)}},
        {"to-do variants",
         u"  * [X] up\n- [ ]tight\n- [ ]  two"_s,
         {DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"up"_s},
          DocBlock{.kind = BlockKind::Todo, .text = u"tight"_s}, DocBlock{.kind = BlockKind::Todo, .text = u" two"_s}}},
        {"no space after the dash", u"-[ ] x"_s, {text(u"-[ ] x"_s)}},
        {"box without item space is a bullet", u"- [y] x"_s, {DocBlock{.kind = BlockKind::Bullet, .text = u"[y] x"_s}}},
        {"number needs a space", u"3.x"_s, {text(u"3.x"_s)}},
        {"blank lines kept inside", u"a\n\nb"_s, {text(u"a"_s), text({}), text(u"b"_s)}},
        {"only \\n splits", u"- a\r\nb\u2028c"_s, {text(u"- a\r"_s), text(u"b\u2028c"_s)}},
        {"bold pairs", u"a **b** c **d"_s, {text(u"a b c **d"_s, {{2, 3}})}},
        {"empty bold pair kept", u"x****y"_s, {text(u"xy"_s, {{1, 1}})}},
        {"bold in items",
         u"- [ ] **buy** milk\n1. **😀**"_s,
         {DocBlock{.kind = BlockKind::Todo, .text = u"buy milk"_s, .bold = {{0, 3}}},
          DocBlock{.kind = BlockKind::Ordered, .text = u"😀"_s, .bold = {{0, 2}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteDoc::fromLegacy(c.legacy).blocks(), c.blocks);
    }
}

TEST(NoteDocTest, JoinNumbersOrderedRunsAndDropsTrailingBlankLines)
{
    struct Case {
        const char *name;
        QList<DocBlock> blocks;
        QString withMarkers;
        QString withoutMarkers;
    };
    // Media blocks add no line and do not break a numbered run, so a and b get 1 and 2, but the
    // text c does and d starts again at 1. Trailing blank lines are dropped after the markers are
    // put in: an empty last bullet survives as "• " with markers and vanishes without them.
    const std::vector<Case> cases{
        {"media keep the count, others restart it",
         {ordered(u"a"_s), image(u"p.png"_s), ordered(u"b"_s), text(u"c"_s), ordered(u"d"_s)},
         u"1. a\n2. b\nc\n1. d"_s,
         u"a\nb\nc\nd"_s},
        {"item markers",
         {DocBlock{.kind = BlockKind::Todo, .text = u"x"_s}, DocBlock{.kind = BlockKind::Todo, .checked = true},
          DocBlock{.kind = BlockKind::Bullet, .text = u"y"_s}, audio(u"r.m4a"_s)},
         u"☐ x\n☑ \n• y"_s,
         u"x\n\ny"_s},
        {"leading and inner blanks kept, trailing dropped",
         {text({}), text(u"a"_s), text(u" "_s), text(u"b"_s), text(u"\t"_s), text({}), image()},
         u"\na\n \nb"_s,
         u"\na\n \nb"_s},
        {"bullet marker keeps a trailing item",
         {text(u"a"_s), DocBlock{.kind = BlockKind::Bullet}},
         u"a\n• "_s,
         u"a"_s},
        {"only media", {image(u"p.png"_s), audio(u"r"_s)}, u""_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NoteDoc doc(c.blocks);
        EXPECT_EQ(doc.join(true), c.withMarkers);
        EXPECT_EQ(doc.join(false), c.withoutMarkers);
    }
}

TEST(NoteDocTest, EmptinessAndMediaFiles)
{
    EXPECT_TRUE(NoteDoc::blank().isEmpty());
    // White space, including the ideographic space, media without a file name and an item without
    // text all count as nothing.
    EXPECT_TRUE(NoteDoc({text(u" \u3000\n"_s), image(), audio(), DocBlock{.kind = BlockKind::Todo}}).isEmpty());
    EXPECT_FALSE(NoteDoc({text({}), image(u"p.png"_s)}).isEmpty());
    EXPECT_FALSE(NoteDoc({audio(u"r"_s)}).isEmpty());
    EXPECT_FALSE(NoteDoc({DocBlock{.kind = BlockKind::Bullet, .text = u"x"_s}}).isEmpty());
    // An image block's stray text does not make it count.
    EXPECT_TRUE(NoteDoc({DocBlock{.kind = BlockKind::Image, .text = u"x"_s}}).isEmpty());

    // File lists follow block order and look only at blocks of the matching kind that have a name.
    // The text "a.png" and the image name on a text block must therefore not appear.
    const NoteDoc doc({image(u"b.png"_s), audio(u"1.m4a"_s), image(), text(u"a.png"_s), image(u"a.png"_s),
                       DocBlock{.text = u"t"_s, .image = u"hidden.png"_s}, audio(u"2.m4a"_s)});
    EXPECT_EQ(doc.imageFiles(), QStringList({u"b.png"_s, u"a.png"_s}));
    EXPECT_EQ(doc.audioFiles(), QStringList({u"1.m4a"_s, u"2.m4a"_s}));
}

TEST(NoteDocTest, KindNamesRoundTrip)
{
    // The kinds are listed by hand, so a new one is covered only once it is added here.
    for (const BlockKind kind :
         {BlockKind::Text, BlockKind::Todo, BlockKind::Bullet, BlockKind::Ordered, BlockKind::Image, BlockKind::Audio})
        EXPECT_EQ(blockKindFromName(blockKindName(kind)), kind);
    EXPECT_EQ(blockKindName(BlockKind::Ordered), u"ordered"_s);
    // Names match by exact case, and an unknown one gives no value; it is decode that turns an
    // unknown kind into text.
    EXPECT_FALSE(blockKindFromName(u"Todo"_s).has_value());
}

} // namespace
