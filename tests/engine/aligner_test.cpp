/*
 * Checks how a word's letters are split into one chunk per token, and how the score table behind
 * that split is read from disk. Alignment cases fill an Aligner in memory from inline JSON, then
 * compare the chunks joined by "|" or expect no result. The loading test goes through a temporary
 * folder instead and tells apart a missing, a valid and a broken align.json.
 */
#include "app/engine/aligner.h"

#include "app/common/app_error.h"
#include "app/engine/text/word_limits.h"
#include "tests/engine/oov_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Aligner _aligner(const char *json)
{
    Aligner aligner;
    const QJsonObject table = QJsonDocument::fromJson(json).object();
    for (auto symbol = table.begin(); symbol != table.end(); ++symbol) {
        const QJsonObject row = symbol.value().toObject();
        for (auto chunk = row.begin(); chunk != row.end(); ++chunk)
            aligner.scores[symbol.key()][chunk.key()] = chunk.value().toDouble();
    }
    return aligner;
}

struct AlignCase {
    const char *name;
    const char *table; // align.json content
    const char16_t *word;
    const char16_t *tokens; // space-separated, may be empty
    const char16_t *chunks; // "|"-separated, nullptr for no alignment
};

void PrintTo(const AlignCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlignerAlign : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignerAlign, SplitsTheWord)
{
    const AlignCase &c = GetParam();
    const QString tokens = QString::fromUtf16(c.tokens);
    // Splitting an empty string would give one empty token, so the case without tokens passes an
    // empty list.
    const std::optional<QStringList> chunks =
        _aligner(c.table).align(QString::fromUtf16(c.word), tokens.isEmpty() ? QStringList() : tokens.split(u' '));
    // A null pointer means no alignment, unlike an empty string. The join is evaluated only when
    // the check fails, and chunks then holds a value.
    if (!c.chunks) {
        EXPECT_FALSE(chunks) << chunks->join(u'|').toStdString();
        return;
    }
    ASSERT_TRUE(chunks);
    EXPECT_EQ(chunks->join(u'|'), QString::fromUtf16(c.chunks));
}

const char *const kTable = R"({"SH": {"sh": -1}, "IH": {"i": -1}, "P": {"p": -1},
    "AE": {"a": -1}, "K": {"x": -1}, "S": {"": -1},
    "M": {"m": -1}, "EH": {"a": -1}, "R": {"r": -1, "rr": -1}, "IY": {"y": -1}})";

// Listed pairs in kTable score -1, so for "marry" m|a|rr|y totals -4, while m|a|r|ry would pay -16
// for the unlisted "ry" and reach -19. A token takes at most four letters: two tokens cover the
// eight of "abcdefgh" but not the nine of "abcdefghi".
const AlignCase kCases[] = {
    {"listed_chunks_win", kTable, u"ship", u"SH IH1 P", u"sh|i|p"},
    {"stress_digit_ignored", kTable, u"marry", u"M EH1 R IY0", u"m|a|rr|y"},
    {"empty_chunk", kTable, u"ax", u"AE1 K S", u"a|x|"},
    // Unlisted pairs: one letter -14, each letter more or less -2.
    {"unlisted_one_letter_each", kTable, u"cat", u"KK AA TT", u"c|a|t"},
    {"unlisted_long_chunk", "{}", u"abcdefgh", u"AA BB", u"abcd|efgh"},
    {"more_than_four_letters_per_token", kTable, u"abcdefghi", u"AA BB", nullptr},
    {"one_token_five_letters", kTable, u"abcde", u"AA", nullptr},
    {"no_tokens", kTable, u"a", u"", nullptr},
    // Equal totals: the shorter chunk is kept, walking back from the end.
    {"tie_picks_shorter", R"({"P": {"": 0, "a": 0, "ab": 0}, "Q": {"": 0, "b": 0, "ab": 0}})", u"ab", u"P Q", u"ab|"},
};

INSTANTIATE_TEST_SUITE_P(Table, AlignerAlign, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AlignCase> &info) { return std::string(info.param.name); });

// The table grows with phones times letters: words past the read limit are
// not aligned at all.
TEST(AlignerAlign, WordsPastTheReadLimitAreNotAligned)
{
    const Aligner aligner = _aligner(kTable);
    // At four letters per token this count covers at least kLongestReadWord + 1 letters, so the
    // longer word is refused for its length and not for lack of tokens.
    const QStringList tokens(kLongestReadWord / 4 + 1, u"P"_s);
    EXPECT_TRUE(aligner.align(u"p"_s.repeated(kLongestReadWord), tokens));
    EXPECT_FALSE(aligner.align(u"p"_s.repeated(kLongestReadWord + 1), tokens));
}

TEST(AlignerLoad, ReadsTheScoreTable)
{
    QTemporaryDir dir;
    EXPECT_FALSE(Aligner::loadFrom(dir.path()));

    OovFixture::writeFile(dir.path(), u"align.json"_s, R"({"R": {"rr": -1.5, "r": 2}, "K": {}})");
    const std::optional<Aligner> aligner = Aligner::loadFrom(dir.path());
    ASSERT_TRUE(aligner);
    EXPECT_EQ(aligner->scores.value(u"R"_s).value(u"rr"_s), -1.5);
    EXPECT_EQ(aligner->scores.value(u"R"_s).value(u"r"_s), 2.0);
    // A row without chunks must still be kept; value() would give an empty row for a missing key
    // too, so contains() is needed.
    EXPECT_TRUE(aligner->scores.contains(u"K"_s));

    OovFixture::writeFile(dir.path(), u"align.json"_s, "{\"R\": ");
    EXPECT_THROW(Aligner::loadFrom(dir.path()), AppError);
}

} // namespace
