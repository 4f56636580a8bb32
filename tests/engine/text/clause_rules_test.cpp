/*
 * Checks the passes that adjust the phones of a clause: raising a stress, weakening or
 * strengthening words, linking neighbours and merging units into spoken groups. Most tests are
 * tables of cases in which _unit parses readable phone strings into units, the pass runs, and the
 * result is turned back into text for the comparison. stressClause and joinClause change the list
 * they are given, so their cases are copied first. The last test runs both in a row on phones
 * shared with another list.
 */
#include "app/engine/text/clause_rules.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A text that does not parse fails the test and shows the text, then yields an empty list, so the
// other cases still run.
PhoneList _ph(const QString &text)
{
    const Result<PhoneList> phones = parsePhones(text);
    EXPECT_TRUE(phones.ok()) << text.toStdString();
    return phones.ok() ? *phones : PhoneList{};
}

// The way back from _ph: phones separated by single spaces. Comparing strings makes a failure
// readable, and an empty list gives an empty string.
QString _text(const PhoneList &phones)
{
    QStringList parts;
    for (const Phone &phone : phones)
        parts.append(phone.toString());
    return parts.join(u' ');
}

// A unit of a test clause; strong is left out when empty.
Unit _unit(const QString &text, const QString &phones, const QString &kind = u"c"_s, const QString &strong = {},
           bool joined = false, const QString &source = u"dictionary"_s)
{
    // The strong form starts as nullopt, which is not the same as an empty list: the cases without
    // a strong form rely on its being absent.
    Unit unit{text, _ph(phones), kind, std::nullopt, joined, source};
    if (!strong.isEmpty())
        unit.strong = _ph(strong);
    return unit;
}

// One entry for each unit in order. A unit without phones gives an empty string, so the entries
// still line up with the units.
QStringList _phonesOf(const QList<Unit> &units)
{
    QStringList result;
    for (const Unit &unit : units)
        result.append(_text(unit.phones));
    return result;
}

// The single primary stress holds for lists that have a vowel. Without one, as in "p s t", there
// is nothing to carry it and the list comes back as it was.
TEST(ClauseRules, PromoteGivesExactlyOnePrimaryStress)
{
    struct Case {
        const char *name;
        QString phones;
        QString expected;
    };
    // The cases follow the order of preference: an existing primary, then the last secondary, then
    // the first vowel. In "ˌæ n t i ˌaɪ" the raised mark is the one on aɪ, while ˌæ stays
    // secondary; in "k æ t ə l" there is no mark at all, so æ gets it and ə does not.
    const std::vector<Case> cases = {
        {"a primary stress is kept as it is", u"ˌʌ n d ɚ s t ˈæ n d"_s, u"ˌʌ n d ɚ s t ˈæ n d"_s},
        {"the last secondary stress is raised, not the first", u"ˌæ n t i ˌaɪ"_s, u"ˌæ n t i ˈaɪ"_s},
        {"otherwise the first vowel", u"k æ t ə l"_s, u"k ˈæ t ə l"_s},
        {"no vowel: unchanged", u"p s t"_s, u"p s t"_s},
        {"empty list", u""_s, u""_s},
    };
    for (const Case &c : cases) {
        // Adds the case name to the message of any failure below, since all cases share the same
        // lines.
        SCOPED_TRACE(c.name);
        const PhoneList input = _ph(c.phones);
        const PhoneList copy = input;
        EXPECT_EQ(_text(promote(input)), c.expected);
        EXPECT_EQ(input, copy) << "the input list is not changed";
    }
}

// The results show two steps. First a unit is treated by its kind, its place and the stress that
// follows it; then, if no primary or secondary stress is left in the clause, the last unit with a
// vowel is promoted. A lone "ð ˌə" of kind u shows both: it is weakened to "ð ə" and then raised
// to "ð ˈə".
TEST(ClauseRules, StressClauseByKindAndPosition)
{
    struct Case {
        const char *name;
        QList<Unit> units;
        QStringList expected;
    };
    // Later units must be treated before earlier ones. In "can the" the second unit starts as "ð
    // ˈiː" but loses its stress, so can finds nothing stressed after it and turns strong; read too
    // early, that mark would have kept it weak. For ur it is the stress that follows that counts,
    // not the place: in "who is the" is comes before another unit and is still strong. A si unit
    // depends on its place as well: before a stressed word "ð ˌɛɹ" keeps its mark when first, but
    // loses it between go and now.
    const std::vector<Case> cases = {
        {"a lone content word without stress is promoted", {_unit(u"cat"_s, u"k æ t"_s)}, {u"k ˈæ t"_s}},
        {"u loses all stress, even at the end, when a stress follows elsewhere",
         {_unit(u"look"_s, u"l ˈʊ k"_s), _unit(u"the"_s, u"ð ˈə"_s, u"u"_s)},
         {u"l ˈʊ k"_s, u"ð ə"_s}},
        {"u alone: weakened, then the clause's last vowel unit is promoted",
         {_unit(u"the"_s, u"ð ˌə"_s, u"u"_s)},
         {u"ð ˈə"_s}},
        {"uf at the end takes its strong form",
         {_unit(u"look"_s, u"l ˈʊ k"_s), _unit(u"at"_s, u"ə t"_s, u"uf"_s, u"ˈæ t"_s)},
         {u"l ˈʊ k"_s, u"ˈæ t"_s}},
        {"uf inside the clause loses all stress",
         {_unit(u"at"_s, u"ˌæ t"_s, u"uf"_s, u"ˈæ t"_s), _unit(u"home"_s, u"h ˈoʊ m"_s)},
         {u"æ t"_s, u"h ˈoʊ m"_s}},
        {"uf at the end without a strong form is promoted",
         {_unit(u"look"_s, u"l ˈʊ k"_s), _unit(u"at"_s, u"ə t"_s, u"uf"_s)},
         {u"l ˈʊ k"_s, u"ˈə t"_s}},
        {"ur is weak before a later stressed word",
         {_unit(u"am"_s, u"ˌæ m"_s, u"ur"_s, u"ˈæ m"_s), _unit(u"home"_s, u"h ˈoʊ m"_s)},
         {u"æ m"_s, u"h ˈoʊ m"_s}},
        {"ur is strong when nothing stressed follows",
         {_unit(u"who"_s, u"h ˈuː"_s), _unit(u"is"_s, u"ɪ z"_s, u"ur"_s, u"ˈɪ z"_s), _unit(u"the"_s, u"ð ə"_s, u"u"_s)},
         {u"h ˈuː"_s, u"ˈɪ z"_s, u"ð ə"_s}},
        {"seen is read after the later unit's own treatment",
         {_unit(u"can"_s, u"k ə n"_s, u"ur"_s, u"k ˈæ n"_s), _unit(u"the"_s, u"ð ˈiː"_s, u"u"_s)},
         {u"k ˈæ n"_s, u"ð iː"_s}},
        {"s is unchanged before a stressed word",
         {_unit(u"some"_s, u"s ˌʌ m"_s, u"s"_s, u"s ˈʌ m"_s), _unit(u"thing"_s, u"θ ˈɪ ŋ"_s)},
         {u"s ˌʌ m"_s, u"θ ˈɪ ŋ"_s}},
        {"s is strong when nothing stressed follows",
         {_unit(u"some"_s, u"s ə m"_s, u"s"_s, u"s ˈʌ m"_s)},
         {u"s ˈʌ m"_s}},
        {"si without a later stress is strong or promoted", {_unit(u"there"_s, u"ð ɚ"_s, u"si"_s)}, {u"ð ˈɚ"_s}},
        {"si with a later stress inside the clause is weak",
         {_unit(u"go"_s, u"ɡ ˈoʊ"_s), _unit(u"there"_s, u"ð ˌɛɹ"_s, u"si"_s), _unit(u"now"_s, u"n ˈaʊ"_s)},
         {u"ɡ ˈoʊ"_s, u"ð ɛɹ"_s, u"n ˈaʊ"_s}},
        {"si first in the clause keeps its table stress",
         {_unit(u"there"_s, u"ð ˌɛɹ"_s, u"si"_s, u"ð ˈɛɹ"_s), _unit(u"now"_s, u"n ˈaʊ"_s)},
         {u"ð ˌɛɹ"_s, u"n ˈaʊ"_s}},
        {"pf at the end is strong",
         {_unit(u"come"_s, u"k ˈʌ m"_s), _unit(u"in"_s, u"ɪ n"_s, u"pf"_s, u"ˈɪ n"_s)},
         {u"k ˈʌ m"_s, u"ˈɪ n"_s}},
        {"pf elsewhere is unchanged",
         {_unit(u"in"_s, u"ˌɪ n"_s, u"pf"_s, u"ˈɪ n"_s), _unit(u"it"_s, u"ˈɪ t"_s)},
         {u"ˌɪ n"_s, u"ˈɪ t"_s}},
        {"other kinds are left alone",
         {_unit(u"nasa"_s, u"ˌɛ n ˌeɪ ˈɛ s ˌeɪ"_s, u"p"_s), _unit(u"x"_s, u"ˌɛ k s"_s, u"zz"_s)},
         {u"ˌɛ n ˌeɪ ˈɛ s ˌeɪ"_s, u"ˌɛ k s"_s}},
        {"a secondary stress anywhere means no promotion",
         {_unit(u"x"_s, u"ˌɛ k s"_s), _unit(u"of"_s, u"ə v"_s, u"u"_s)},
         {u"ˌɛ k s"_s, u"ə v"_s}},
        {"promotion goes to the last unit that has a vowel",
         {_unit(u"cat"_s, u"k æ t"_s), _unit(u"st"_s, u"s t"_s), _unit(u"hm"_s, u""_s)},
         {u"k ˈæ t"_s, u"s t"_s, u""_s}},
        {"no units", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const and the pass works in place, so it gets a copy.
        QList<Unit> units = c.units;
        stressClause(units);
        EXPECT_EQ(_phonesOf(units), c.expected);
    }
}

// Looks at pairs of neighbours: the start of the second unit decides how the end of the first one
// changes. The word itself picks the rule, not the kind, which is why the appears both with kind u
// and with the default c.
TEST(ClauseRules, JoinClauseBetweenNeighbours)
{
    struct Case {
        const char *name;
        QList<Unit> units;
        QStringList expected;
    };
    // Both begin with a vowel, one stressed and one not, and serve as the right-hand neighbour
    // that sets off a change.
    const Unit apple = _unit(u"apple"_s, u"ˈæ p əl"_s);
    const Unit is = _unit(u"is"_s, u"ɪ z"_s);
    // An r-vowel is split, so "k ˈɑːɹ" becomes "k ˈɑː ɹ" with the stress kept on the vowel, while
    // ɚ stays whole and gains a separate ɹ. The words and, or and if block this ɹ, yet the still
    // changes before and. In "car hm is" nothing links, because the direct neighbour is silent and
    // the pass does not look past it. In "the other end" the middle unit counts twice: its first
    // vowel changes the, and its own end gains ɹ before end.
    const std::vector<Case> cases = {
        {"the before a vowel ends in ɪ", {_unit(u"the"_s, u"ð ə"_s, u"u"_s), apple}, {u"ð ɪ"_s, u"ˈæ p əl"_s}},
        {"the keeps the stress of its vowel", {_unit(u"the"_s, u"ð ˈə"_s, u"u"_s), apple}, {u"ð ˈɪ"_s, u"ˈæ p əl"_s}},
        {"to before a vowel ends in ʊ", {_unit(u"to"_s, u"t ə"_s, u"u"_s), is}, {u"t ʊ"_s, u"ɪ z"_s}},
        {"the still changes before and",
         {_unit(u"the"_s, u"ð ə"_s), _unit(u"and"_s, u"ə n d"_s)},
         {u"ð ɪ"_s, u"ə n d"_s}},
        {"the before a consonant is unchanged",
         {_unit(u"the"_s, u"ð ə"_s), _unit(u"cat"_s, u"k ˈæ t"_s)},
         {u"ð ə"_s, u"k ˈæ t"_s}},
        {"a phrase ending in the", {_unit(u"of the"_s, u"ə v ð ə"_s, u"u"_s), apple}, {u"ə v ð ɪ"_s, u"ˈæ p əl"_s}},
        {"split r-vowel before a vowel", {_unit(u"car"_s, u"k ˈɑːɹ"_s), is}, {u"k ˈɑː ɹ"_s, u"ɪ z"_s}},
        {"ɪɹ splits", {_unit(u"here"_s, u"h ˈɪɹ"_s), is}, {u"h ˈɪ ɹ"_s, u"ɪ z"_s}},
        {"ʊɹ splits between words", {_unit(u"tour"_s, u"t ˈʊɹ"_s), is}, {u"t ˈʊ ɹ"_s, u"ɪ z"_s}},
        {"ɚ gains ɹ", {_unit(u"water"_s, u"w ˈɔː ɾ ɚ"_s), is}, {u"w ˈɔː ɾ ɚ ɹ"_s, u"ɪ z"_s}},
        {"aɪɚ gains ɹ", {_unit(u"fire"_s, u"f ˈaɪɚ"_s), is}, {u"f ˈaɪɚ ɹ"_s, u"ɪ z"_s}},
        {"no r before a consonant",
         {_unit(u"car"_s, u"k ˈɑːɹ"_s), _unit(u"park"_s, u"p ˈɑːɹ k"_s)},
         {u"k ˈɑːɹ"_s, u"p ˈɑːɹ k"_s}},
        {"no r before and", {_unit(u"car"_s, u"k ˈɑːɹ"_s), _unit(u"and"_s, u"ə n d"_s)}, {u"k ˈɑːɹ"_s, u"ə n d"_s}},
        {"no r before or", {_unit(u"water"_s, u"w ˈɔː ɾ ɚ"_s), _unit(u"or"_s, u"ɔːɹ"_s)}, {u"w ˈɔː ɾ ɚ"_s, u"ɔːɹ"_s}},
        {"no r before a phrase beginning with if",
         {_unit(u"car"_s, u"k ˈɑːɹ"_s), _unit(u"if so"_s, u"ɪ f s ˈoʊ"_s)},
         {u"k ˈɑːɹ"_s, u"ɪ f s ˈoʊ"_s}},
        {"it before a vowel ends in ɾ", {_unit(u"it"_s, u"ɪ t"_s), is}, {u"ɪ ɾ"_s, u"ɪ z"_s}},
        {"at before a vowel ends in ɾ", {_unit(u"at"_s, u"ˈæ t"_s), apple}, {u"ˈæ ɾ"_s, u"ˈæ p əl"_s}},
        {"other words ending in t keep it", {_unit(u"sat"_s, u"s ˈæ t"_s), is}, {u"s ˈæ t"_s, u"ɪ z"_s}},
        {"it of one phone keeps it", {_unit(u"it"_s, u"t"_s), is}, {u"t"_s, u"ɪ z"_s}},
        {"it before a consonant keeps t",
         {_unit(u"it"_s, u"ɪ t"_s), _unit(u"was"_s, u"w ə z"_s)},
         {u"ɪ t"_s, u"w ə z"_s}},
        {"a neighbour without phones is skipped",
         {_unit(u"car"_s, u"k ˈɑːɹ"_s), _unit(u"hm"_s, u""_s), is},
         {u"k ˈɑːɹ"_s, u""_s, u"ɪ z"_s}},
        {"every pair in turn",
         {_unit(u"the"_s, u"ð ə"_s, u"u"_s), _unit(u"other"_s, u"ˈʌ ð ɚ"_s), _unit(u"end"_s, u"ˈɛ n d"_s)},
         {u"ð ɪ"_s, u"ˈʌ ð ɚ ɹ"_s, u"ˈɛ n d"_s}},
        {"one unit", {_unit(u"car"_s, u"k ˈɑːɹ"_s)}, {u"k ˈɑːɹ"_s}},
        {"no units", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Unit> units = c.units;
        joinClause(units);
        EXPECT_EQ(_phonesOf(units), c.expected);
    }
}

// A group lists whether units were merged, then the phones, the source and the text. Texts are run
// together without the hyphen, so well and known give "wellknown", and the source is that of the
// first unit even when the second has another.
TEST(ClauseRules, SpokenGroupsMergeHyphenJoinedUnits)
{
    struct Case {
        const char *name;
        QList<Unit> units;
        QList<SpokenGroup> expected;
    };
    // Whether a group is dropped depends on its phones once it is complete, not on its first unit.
    // A silent hm alone gives nothing, but with x joined to it the group stays, with the phones of
    // x, the text "hmx" and the source "empty". A joined unit at the very start has nothing before
    // it, so it opens a group that is not marked as merged.
    const std::vector<Case> cases = {
        {"one group per unit",
         {_unit(u"hello"_s, u"h ə l ˈoʊ"_s), _unit(u"world"_s, u"w ˈɜː l d"_s)},
         {{false, _ph(u"h ə l ˈoʊ"_s), u"dictionary"_s, u"hello"_s},
          {false, _ph(u"w ˈɜː l d"_s), u"dictionary"_s, u"world"_s}}},
        {"joined units run together and keep the first source",
         {_unit(u"well"_s, u"w ˈɛ l"_s), _unit(u"known"_s, u"n ˈoʊ n"_s, u"c"_s, {}, true, u"oov"_s)},
         {{true, _ph(u"w ˈɛ l n ˈoʊ n"_s), u"dictionary"_s, u"wellknown"_s}}},
        {"a unit without phones gives no group",
         {_unit(u"a"_s, u"ə"_s), _unit(u"hm"_s, u""_s, u"c"_s, {}, false, u"empty"_s), _unit(u"b"_s, u"b ˈiː"_s)},
         {{false, _ph(u"ə"_s), u"dictionary"_s, u"a"_s}, {false, _ph(u"b ˈiː"_s), u"dictionary"_s, u"b"_s}}},
        {"a joined first unit starts a group",
         {_unit(u"x"_s, u"ˈɛ k s"_s, u"c"_s, {}, true)},
         {{false, _ph(u"ˈɛ k s"_s), u"dictionary"_s, u"x"_s}}},
        {"a unit joined to a silent one fills its group",
         {_unit(u"hm"_s, u""_s, u"c"_s, {}, false, u"empty"_s), _unit(u"x"_s, u"ˈɛ k s"_s, u"c"_s, {}, true)},
         {{true, _ph(u"ˈɛ k s"_s), u"empty"_s, u"hmx"_s}}},
        {"no units", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<SpokenGroup> groups = spokenGroups(c.units);
        // Stops the test on a different count, because the loop below reads both lists at the same
        // index.
        ASSERT_EQ(groups.size(), c.expected.size());
        for (qsizetype i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups.at(i).merged, c.expected.at(i).merged);
            // Compared as text, so that a difference is shown as readable phones.
            EXPECT_EQ(_text(groups.at(i).phones), _text(c.expected.at(i).phones));
            EXPECT_EQ(groups.at(i).source, c.expected.at(i).source);
            EXPECT_EQ(groups.at(i).text, c.expected.at(i).text);
        }
    }
}

TEST(ClauseRules, PassesReplaceListsSharedWithTables)
{
    // The lookup hands units lists shared with its tables; the passes must
    // not write through them.
    const PhoneList table = _ph(u"ð ə"_s);
    QList<Unit> units = {_unit(u"the"_s, u"ð ə"_s, u"u"_s), _unit(u"apple"_s, u"ˈæ p əl"_s)};
    // Replaces the list that _unit parsed, which has the same phones but is not the one held by
    // table.
    units[0].phones = table;
    // apple carries a primary stress, so this pass promotes nothing and leaves "ð ə"; the change
    // to "ð ɪ" comes from joinClause.
    stressClause(units);
    joinClause(units);
    // Shows that a pass really changed the unit; without this the check on table would also hold
    // if nothing had been done.
    EXPECT_EQ(_text(units.at(0).phones), u"ð ɪ"_s);
    EXPECT_EQ(_text(table), u"ð ə"_s);
}

} // namespace
