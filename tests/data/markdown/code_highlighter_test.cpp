/*
 * Checks tokenizeCode in two ways. One test compares the exact cut of hand-picked snippets, which
 * pieces() turns from offset tokens into pairs of kind and text. The other feeds in every text of
 * up to three characters over a small alphabet of delimiters and checks only that the tokens are
 * non-empty and lie end to end across the text. The first pins down what kind each stretch gets,
 * the second that no character is lost or covered twice.
 */
#include "app/data/markdown/code_highlighter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A token as (kind, text) so a table reads like the code it describes.
struct Piece {
    CodeKind kind;
    QString text;
    // EXPECT_EQ on two vectors of Piece compares them element by element and needs this operator.
    friend bool operator==(const Piece &, const Piece &) = default;
    // GoogleTest finds this by argument-dependent lookup, so a failed row shows kinds and texts
    // instead of raw bytes.
    friend void PrintTo(const Piece &piece, std::ostream *out)
    {
        QString kind;
        // The temporary QDebug has flushed into the string once the statement ends, so the string
        // is complete when the next line reads it.
        QDebug(&kind).noquote() << piece.kind;
        *out << kind.toStdString() << " «" << piece.text.toStdString() << "»";
    }
};

// Token offsets are a half-open range from start to end, so the length passed to mid is their
// difference.
std::vector<Piece> pieces(const QString &code, const std::optional<QString> &language)
{
    std::vector<Piece> out;
    for (const CodeToken &token : tokenizeCode(code, language))
        out.push_back({token.kind, code.mid(token.start, token.end - token.start)});
    return out;
}

constexpr CodeKind P = CodeKind::plain;
constexpr CodeKind K = CodeKind::keyword;
constexpr CodeKind S = CodeKind::string;
constexpr CodeKind C = CodeKind::comment;
constexpr CodeKind N = CodeKind::number;
constexpr CodeKind T = CodeKind::type;

// Whole vectors are compared, so neighbouring plain characters must come as one token: "x = " is a
// single piece. A digit inside a word starts no number, but one after a point does, so "a1 x2.0"
// is cut into plain "a1 x2." and number "0".
TEST(CodeHighlighterTest, CutsCodeIntoKindsByLanguage)
{
    struct Case {
        const char *name;
        QString code;
        // Empty means no language was given; the rows still expect strings and numbers to be found
        // then.
        std::optional<QString> language;
        std::vector<Piece> expected;
    };
    const std::vector<Case> cases{
        {"empty text", u""_s, u"dart"_s, {}},
        {"assignment in any language", u"x = 1"_s, std::nullopt, {{P, u"x = "_s}, {N, u"1"_s}}},
        {"dart with an escaped quote and a comment",
         u"final String s = 'a\\'b'; // c"_s,
         u"dart"_s,
         {{K, u"final"_s},
          {P, u" "_s},
          {T, u"String"_s},
          {P, u" s = "_s},
          {S, u"'a\\'b'"_s},
          {P, u"; "_s},
          {C, u"// c"_s}}},
        {"open block comment runs to the end", u"x /* open\nmore"_s, u"c"_s, {{P, u"x "_s}, {C, u"/* open\nmore"_s}}},
        {"closed block comment", u"/* a */b"_s, u"go"_s, {{C, u"/* a */"_s}, {P, u"b"_s}}},
        {"block comment is plain in python", u"/* open"_s, u"python"_s, {{P, u"/* open"_s}}},
        {"python triple quotes cross lines",
         u"\"\"\"a\nb\"\"\" x"_s,
         u"python"_s,
         {{S, u"\"\"\"a\nb\"\"\""_s}, {P, u" x"_s}}},
        {"single quote ends at the line end", u"'abc\nd"_s, u"python"_s, {{S, u"'abc"_s}, {P, u"\nd"_s}}},
        {"backtick runs over lines", u"`a\nb` c"_s, u"js"_s, {{S, u"`a\nb`"_s}, {P, u" c"_s}}},
        {"unterminated string to the end", u"\"abc"_s, std::nullopt, {{S, u"\"abc"_s}}},
        {"trailing backslash in a string", u"'a\\"_s, u"js"_s, {{S, u"'a\\"_s}}},
        {"trailing backslash outside a string", u"a \\"_s, u"js"_s, {{P, u"a \\"_s}}},
        {"all capitals and one letter are plain", u"XMLNode X"_s, u"dart"_s, {{P, u"XMLNode X"_s}}},
        {"types in a language without keywords", u"Foo Xy"_s, u"go"_s, {{T, u"Foo"_s}, {P, u" "_s}, {T, u"Xy"_s}}},
        {"upper-case sql is plain", u"SELECT * FROM t"_s, u"sql"_s, {{P, u"SELECT * FROM t"_s}}},
        {"sql keyword, number and dash comment",
         u"select 1 -- note"_s,
         u"sql"_s,
         {{K, u"select"_s}, {P, u" "_s}, {N, u"1"_s}, {P, u" "_s}, {C, u"-- note"_s}}},
        {"tsx has keywords but no comments",
         u"let a // b"_s,
         u"tsx"_s,
         {{K, u"let"_s}, {P, u" a // b"_s}}},
        {"hash comment in shell", u"echo x # y"_s, u"sh"_s, {{K, u"echo"_s}, {P, u" x "_s}, {C, u"# y"_s}}},
        {"digits inside words", u"a1 x2.0"_s, std::nullopt, {{P, u"a1 x2."_s}, {N, u"0"_s}}},
        {"numbers with letters and points",
         u"0x1F 3.14 10px 1_000"_s,
         std::nullopt,
         {{N, u"0x1F"_s}, {P, u" "_s}, {N, u"3.14"_s}, {P, u" "_s}, {N, u"10px"_s}, {P, u" "_s}, {N, u"1_000"_s}}},
        {"exponent splits", u"1e-3"_s, std::nullopt, {{N, u"1e"_s}, {P, u"-"_s}, {N, u"3"_s}}},
        {"language names are case-sensitive", u"def f"_s, u"Python"_s, {{P, u"def f"_s}}},
        {"python keywords are case-sensitive", u"True true"_s, u"py"_s, {{K, u"True"_s}, {P, u" true"_s}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pieces(c.code, c.language), c.expected) << c.name;
}

TEST(CodeHighlighterTest, TokensCoverEveryTextWithoutGaps)
{
    const QStringList languages{u"dart"_s, u"python"_s, u"sql"_s, u"js"_s, u"rust"_s, u"none"_s};
    // The emoji takes two UTF-16 units, so the alphabet has 20 entries and the texts also contain
    // halves of a surrogate pair.
    const QString alphabet = u"aZ_$09.\"'`/*#-\\\n x😀"_s;
    // Every text of up to three characters from a small alphabet.
    for (const QString &language : languages) {
        for (int length = 0; length <= 3; ++length) {
            int combinations = 1;
            for (int i = 0; i < length; ++i)
                combinations *= alphabet.size();
            // Each n is read as a number in base 20, lowest digit first. With length 2, n = 1
            // gives the digits 1 and 0, which is "Za". Length 0 has one combination, the empty
            // text.
            for (int n = 0; n < combinations; ++n) {
                QString code;
                for (int i = 0, rest = n; i < length; ++i, rest /= alphabet.size())
                    code.append(alphabet.at(rest % alphabet.size()));
                // Where the next token must start, which is also the end of the part covered so
                // far.
                qsizetype at = 0;
                for (const CodeToken &token : tokenizeCode(code, language)) {
                    ASSERT_EQ(token.start, at) << language.toStdString() << " " << code.toStdString();
                    // An empty token would slip through the check on start, because the position
                    // would not move.
                    ASSERT_GT(token.end, token.start);
                    at = token.end;
                }
                // Catches a tail that no token covers; for the empty text it demands that there
                // are no tokens.
                ASSERT_EQ(at, code.size()) << language.toStdString() << " " << code.toStdString();
            }
        }
    }
}

} // namespace
