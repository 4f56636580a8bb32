/*
 * Runs convertWord over a table of words given as ARPAbet tokens and compares the returned phones,
 * as text, with the expected ones. Each table row becomes one parameterised test: its strings are
 * split into tokens and, where the row has them, spelling chunks, and the result is joined back
 * into one string. Two plain tests cover the empty token list and vowelLettersOf, which picks the
 * vowel letters out of a piece of spelling. The tests share nothing but the constant table, which
 * has to stand before the line that instantiates the suite with it.
 */
#include "app/engine/g2p/arpabet_convert.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the table. A null chunks pointer is an input of its own: with the tokens D AO1 G, dog
// gives ˈɔː when unaligned and ˈɔ when aligned as d|o|g.
struct ConvertCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores and
    // must differ from the other rows' names.
    const char *name;
    const char16_t *word;
    // A digit after a vowel is its ARPAbet stress: 1 primary, 2 secondary, 0 none. The expected
    // mark need not follow it: P AA1 P AA1 keeps the second primary and drops the first, and with
    // a weak syllable between the two the first becomes secondary.
    const char16_t *tokens; // space-separated
    // An aligned word has one chunk for each token. An empty chunk between two bars belongs to a
    // token without letters: r|e|g||u|l|ar has seven chunks for R EH1 G Y AH0 L ER0, the fourth
    // empty for Y.
    const char16_t *chunks; // "|"-separated, or nullptr for an unaligned word
    // Spaces show where a phone ends: ˈɑːɹ is a single phone that has taken in the R, while ˈɑː ɹ
    // is a vowel and a separate R.
    const char16_t *phones; // the text forms of the phones, space-separated
};

// GoogleTest finds this function through the namespace of the type when it prints a row; without
// it the message would show the raw bytes of the struct.
void PrintTo(const ConvertCase &c, std::ostream *os)
{
    *os << c.name;
}

QString _describe(const PhoneList &phones)
{
    QStringList forms;
    for (const Phone &phone : phones)
        forms.append(phone.toString());
    return forms.join(u' ');
}

class ConvertWord : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertWord, GivesThePhones)
{
    const ConvertCase &c = GetParam();
    std::optional<QStringList> chunks;
    // Stays nullopt for a null pointer, which is how a row asks for the conversion without an
    // alignment.
    if (c.chunks)
        chunks = QString::fromUtf16(c.chunks).split(u'|');
    // split keeps empty parts, so silent chunks survive and chunk and token positions agree.
    // Dropping them would leave six chunks for the seven tokens of regular. A list of the wrong
    // length does not steer the vowel: marry with m|a|rr for four tokens gets ˈɛ, not the ˈæ that
    // m|a|rr|y gives.
    const PhoneList phones = convertWord(QString::fromUtf16(c.word), QString::fromUtf16(c.tokens).split(u' '), chunks);
    EXPECT_EQ(_describe(phones), QString::fromUtf16(c.phones));
}

// Many rows have a near twin, so that the pair pins down the condition of a rule. mary with one r
// keeps ˈɛ while marry with rr gets ˈæ, and carry gets ˈæ too although its two r letters lie in
// different chunks. firing gives ˈaɪɚ ɹ before the suffix ing, siren gives a plain ˈaɪ ɹ. A change
// to one row of a pair can leave the condition untested.
const ConvertCase kCases[] = {
    // r-coloured vowels and the R they absorb
    {"r_absorbed", u"car", u"K AA1 R", nullptr, u"k ˈɑːɹ"},
    {"r_doubled_in_chunk", u"marry", u"M EH1 R IY0", u"m|a|rr|y", u"m ˈæ ɹ i"},
    {"r_single", u"mary", u"M EH1 R IY0", u"m|a|r|y", u"m ˈɛ ɹ i"},
    {"r_doubled_across_chunks", u"carry", u"K EH1 R IY0", u"c|ar|r|y", u"k ˈæ ɹ i"},
    {"chunks_not_matching_tokens", u"marry", u"M EH1 R IY0", u"m|a|rr", u"m ˈɛ ɹ i"},
    {"er_absorbs_r_before_vowel", u"furry", u"F ER1 R IY0", nullptr, u"f ˈɜː ɹ i"},
    {"er_weak_before_vowel", u"referee", u"R EH1 F ER0 IY2", nullptr, u"ɹ ˈɛ f ɚ ɹ i"},
    {"aw_r", u"flour", u"F L AW1 R", nullptr, u"f l ˈaʊ ɚ"},
    {"aw_r_vowel", u"flowering", u"F L AW1 R IH0 NG", nullptr, u"f l ˈaʊ ɚ ɹ ɪ ŋ"},
    {"aa_r_vowel", u"sorry", u"S AA1 R IY0", nullptr, u"s ˈɑː ɹ i"},
    {"ao_r_unaligned", u"for", u"F AO1 R", nullptr, u"f ˈɔːɹ"},
    {"force_word_list", u"force", u"F AO1 R S", u"f|o|r|ce", u"f ˈoːɹ s"},
    {"force_final_e", u"sore", u"S AO1 R", u"s|o|re", u"s ˈoːɹ"},
    {"force_p_before_rt", u"sport", u"S P AO1 R T", u"s|p|o|r|t", u"s p ˈoːɹ t"},
    {"north", u"north", u"N AO1 R TH", u"n|o|r|th", u"n ˈɔːɹ θ"},
    {"force_oa", u"board", u"B AO1 R D", u"b|oa|r|d", u"b ˈoːɹ d"},
    {"force_vowel_follows", u"story", u"S T AO1 R IY0", u"s|t|o|r|y", u"s t ˈoː ɹ i"},
    {"north_vowel_follows_rr", u"sorry", u"S AO1 R IY0", u"s|o|rr|y", u"s ˈɔː ɹ i"},
    {"force_io", u"glorious", u"G L AO1 R IY0 AH0 S", u"g|l|o|r|i|ou|s", u"ɡ l ˈoː ɹ iə s"},
    {"north_before_syllabic_l", u"moral", u"M AO1 R AH0 L", u"m|o|r|a|l", u"m ˈɔː ɹ əl"},
    {"north_start", u"orange", u"AO1 R AH0 N JH", u"o|r|a|n|ge", u"ˈɔː ɹ ɪ n dʒ"},
    {"ih_r", u"bir", u"B IH1 R", nullptr, u"b ˈɪɹ"},
    {"iy_r_centring", u"hero", u"HH IY1 R OW0", u"h|e|r|o", u"h ˈiə ɹ oʊ"},
    {"ih_r_plain", u"syrup", u"S IH1 R AH0 P", nullptr, u"s ˈɪ ɹ ə p"},
    {"iy0_r", u"dir", u"D IY0 R", nullptr, u"d ɪɹ"},
    {"eh_r", u"care", u"K EH1 R", nullptr, u"k ˈɛɹ"},
    {"uh_r", u"tour", u"T UH1 R", nullptr, u"t ˈʊɹ"},
    {"uh_r_vowel", u"tourist", u"T UH1 R IH0 S T", nullptr, u"t ˈʊɹ ɹ ɪ s t"},
    {"ay_r", u"fire", u"F AY1 R", nullptr, u"f ˈaɪɚ"},
    {"ay_r_vowel_unaligned", u"firing", u"F AY1 R IH0 NG", nullptr, u"f ˈaɪɚ ɹ ɪ ŋ"},
    {"ay_r_suffix", u"firing", u"F AY1 R IH0 NG", u"f|i|r|i|ng", u"f ˈaɪɚ ɹ ɪ ŋ"},
    {"ay_r_no_suffix", u"siren", u"S AY1 R AH0 N", u"s|i|r|e|n", u"s ˈaɪ ɹ ə n"},
    // AY and IY before weak vowels
    {"ay_er_spelled_er", u"buyer", u"B AY1 ER0", u"b|uy|er", u"b ˈaɪ ɚ"},
    {"ay_er", u"fire", u"F AY1 ER0", nullptr, u"f ˈaɪɚ"},
    {"ay_er_vowel", u"fiery", u"F AY1 ER0 IY0", u"f|i|er|y", u"f ˈaɪɚ ɹ i"},
    {"ay_ah", u"dial", u"D AY1 AH0 L", nullptr, u"d ˈaɪə l"},
    {"iy_ah_stressed", u"idea", u"AY0 D IY1 AH0", nullptr, u"aɪ d ˈiə"},
    {"iy_ah_before_t", u"creative", u"K R IY0 AH0 T IH1 V", nullptr, u"k ɹ ɪ ə t ˈɪ v"},
    // glottal t, syllabic n and l, flaps
    {"glottal_t", u"button", u"B AH1 T AH0 N", nullptr, u"b ˈʌ ʔ n̩"},
    {"no_glottal_after_weak_vowel", u"button", u"B AH0 T AH0 N", nullptr, u"b ə t ə n"},
    {"flap_before_er", u"water", u"W AO1 T ER0", u"w|a|t|er", u"w ˈɔː ɾ ɚ"},
    {"flap_before_final_o", u"potato", u"P AH0 T EY1 T OW0", nullptr, u"p ə t ˈeɪ ɾ oʊ"},
    {"flap_before_final_stressed_o", u"potato", u"P AH0 T EY1 T OW2", nullptr, u"p ə t ˈeɪ ɾ oʊ"},
    {"flap_before_o_final_z", u"potatoes", u"P AH0 T EY1 T OW2 Z", nullptr, u"p ə t ˈeɪ ɾ oʊ z"},
    {"no_flap_before_inner_stressed_o", u"patod", u"P AA1 T OW2 D", nullptr, u"p ˈɑː t oʊ d"},
    {"flap_after_r", u"arty", u"AH1 R T IY0", nullptr, u"ˈʌ ɹ ɾ i"},
    {"no_flap_after_syllabic_l", u"littly", u"L IH1 T AH0 L T IY0", nullptr, u"l ˈɪ ɾ əl t i"},
    {"syllabic_l", u"little", u"L IH1 T AH0 L", nullptr, u"l ˈɪ ɾ əl"},
    {"l_after_i_before_vowel", u"family", u"F AE1 M AH0 L IY0", u"f|a|m|i|l|y", u"f ˈæ m ɪ l i"},
    {"l_after_yu", u"regular", u"R EH1 G Y AH0 L ER0", u"r|e|g||u|l|ar", u"ɹ ˈɛ ɡ j ʊ l ɚ"},
    {"ah_w_ah_with_u", u"cuwat", u"K AH0 W AH0 T", u"c|u|w|a|t", u"k uː ə t"},
    // other vowel choices
    {"weak_ad", u"admit", u"AE0 D M IH1 T", nullptr, u"ɐ d m ˈɪ t"},
    {"weak_acc", u"accept", u"AE0 K S EH1 P T", nullptr, u"ɐ k s ˈɛ p t"},
    {"wa_before_n", u"want", u"W AA1 N T", u"w|a|n|t", u"w ˈɔ n t"},
    {"qua_before_n", u"quantum", u"K W AA1 N T AH0 M", u"q|u|a|n|t|u|m", u"k w ˈɔ n t ə m"},
    {"ao_spelled_o", u"dog", u"D AO1 G", u"d|o|g", u"d ˈɔ ɡ"},
    {"ao_unaligned", u"dog", u"D AO1 G", nullptr, u"d ˈɔː ɡ"},
    {"y_ah_centring", u"million", u"M IH1 L Y AH0 N", nullptr, u"m ˈɪ l iə n"},
    {"y_ah_centring_with_i", u"million", u"M IH1 L Y AH0 N", u"m|i|ll|i|o|n", u"m ˈɪ l iə n"},
    {"y_ah_without_i", u"fallya", u"F AE1 L Y AH0", u"f|a|ll|y|a", u"f ˈæ l j ə"},
    // reduced vowels
    {"inflection_ed", u"hated", u"HH EY1 T IH0 D", nullptr, u"h ˈeɪ ɾ ᵻ d"},
    {"inflection_ed_aligned", u"wanted", u"W AA1 N T IH0 D", u"w|a|n|t|e|d", u"w ˈɔ n t ᵻ d"},
    {"inflection_needs_e", u"hatid", u"HH EY1 T IH0 D", u"h|a|t|i|d", u"h ˈeɪ ɾ ɪ d"},
    {"inflection_es", u"boxes", u"B AA1 K S IH0 Z", nullptr, u"b ˈɑː k s ᵻ z"},
    {"inflection_edly", u"decidedly", u"D IH0 S AY1 D IH0 D L IY0", nullptr, u"d ɪ s ˈaɪ d ᵻ d l i"},
    {"yu_reduced", u"focus", u"F OW1 K Y AH0 S", u"f|o|c||u|s", u"f ˈoʊ k j ʊ s"},
    {"initial_a", u"about", u"AH0 B AW1 T", nullptr, u"ɐ b ˈaʊ t"},
    {"initial_un", u"undo", u"AH0 N D UW1", nullptr, u"ʌ n d ˈuː"},
    {"prefix_then_a", u"misad", u"M IH2 S AH0 D", u"m|i|s|a|d", u"m ˌɪ s ɐ d"},
    {"first_ex", u"exist", u"IH0 G Z IH1 S T", u"e|x||i|s|t", u"ɛ ɡ z ˈɪ s t"},
    {"first_e_other_consonant", u"event", u"IH0 V EH1 N T", u"e|v|e|n|t", u"ɪ v ˈɛ n t"},
    {"first_e_then_vowel", u"enormous", u"IH0 N AO1 R M AH0 S", u"e|n|o|r|m|ou|s", u"ɪ n ˈɔːɹ m ə s"},
    {"first_e_double", u"essential", u"IH0 S EH1 N SH AH0 L", u"e|ss|e|n|t|ia|l", u"ɪ s ˈɛ n ʃ əl"},
    {"first_e_closed", u"entice", u"IH0 N T AY1 S", u"e|n|t|i|ce", u"ɛ n t ˈaɪ s"},
    {"prefix_be_g", u"begin", u"B IH0 G IH1 N", u"b|e|g|i|n", u"b ɪ ɡ ˈɪ n"},
    {"prefix_be", u"below", u"B IH0 L OW1", u"b|e|l|ow", u"b ᵻ l ˈoʊ"},
    {"prefix_de", u"depend", u"D IH0 P EH1 N D", u"d|e|p|e|n|d", u"d ᵻ p ˈɛ n d"},
    {"prefix_pre", u"prefer", u"P R IH0 F ER1", u"p|r|e|f|er", u"p ɹ ɪ f ˈɜː"},
    {"prefix_di", u"divide", u"D IH0 V AY1 D", u"d|i|v|i|de", u"d ᵻ v ˈaɪ d"},
    {"e_before_x", u"lexic", u"L IH0 K S IY1 K", u"l|e|x||i|c", u"l ɛ k s ˈiː k"},
    {"weak_i_before_ful", u"beautiful", u"B Y UW1 T IH0 F AH0 L", u"b||eau|t|i|f|u|l", u"b j ˈuː ɾ i f əl"},
    {"weak_i_before_ty", u"ability", u"AH0 B IH1 L IH0 T IY0", u"a|b|i|l|i|t|y", u"ɐ b ˈɪ l ᵻ ɾ i"},
    {"weak_i_rite", u"favorite", u"F EY1 V ER0 IH0 T", u"f|a|v|or|i|te", u"f ˈeɪ v ɚ ɹ ᵻ t"},
    {"weak_e_et", u"pocket", u"P AA1 K AH0 T", u"p|o|ck|e|t", u"p ˈɑː k ɪ t"},
    {"weak_e_let", u"bullet", u"B UH1 L AH0 T", u"b|u|ll|e|t", u"b ˈʊ l ə t"},
    {"weak_e_ret", u"caret", u"K AE1 R AH0 T", u"c|a|r|e|t", u"k ˈæ ɹ ᵻ t"},
    {"weak_e_est", u"forest", u"F AO1 R AH0 S T", u"f|o|r|e|s|t", u"f ˈɔː ɹ ɪ s t"},
    {"weak_e_dge", u"knowledge", u"N AA1 L IH0 JH", u"kn|ow|l|e|dge", u"n ˈɑː l ɪ dʒ"},
    {"weak_e_ect", u"project", u"P R AA1 JH IH0 K T", u"p|r|o|j|e|c|t", u"p ɹ ˈɑː dʒ ɛ k t"},
    {"weak_e_ed", u"naked", u"N EY1 K IH0 D", u"n|a|k|e|d", u"n ˈeɪ k ɪ d"},
    {"weak_e_schwa", u"silent", u"S AY1 L AH0 N T", u"s|i|l|e|n|t", u"s ˈaɪ l ə n t"},
    {"weak_a_ge", u"village", u"V IH1 L IH0 JH", u"v|i|ll|a|ge", u"v ˈɪ l ɪ dʒ"},
    {"weak_a_ace", u"palace", u"P AE1 L AH0 S", u"p|a|l|a|ce", u"p ˈæ l ɪ s"},
    {"weak_a_schwa", u"sofa", u"S OW1 F AH0", u"s|o|f|a", u"s ˈoʊ f ə"},
    {"weak_a_ih_at", u"climate", u"K L AY1 M IH0 T", u"c|l|i|m|a|te", u"k l ˈaɪ m ə t"},
    {"weak_a_ih", u"salad", u"S AE1 L IH0 D", u"s|a|l|a|d", u"s ˈæ l ɪ d"},
    {"weak_ome", u"welcome", u"W EH1 L K AH0 M", u"w|e|l|c|o|me", u"w ˈɛ l k ʌ m"},
    {"weak_ih_spelled_u", u"minute", u"M IH1 N IH0 T", u"m|i|n|u|te", u"m ˈɪ n ə t"},
    // unstressed IY
    {"iy_final", u"happy", u"HH AE1 P IY0", nullptr, u"h ˈæ p i"},
    {"iy_before_final_z", u"cities", u"S IH1 T IY0 Z", nullptr, u"s ˈɪ ɾ i z"},
    {"iy_before_final_d", u"bodied", u"B AA1 D IY0 D", nullptr, u"b ˈɑː d i d"},
    {"weak_prefix_before_primary", u"return", u"R IY0 T ER1 N", u"r|e|t|ur|n", u"ɹ ᵻ t ˈɜː n"},
    {"weak_prefix_before_secondary", u"return", u"R IY0 T ER2 N", u"r|e|t|ur|n", u"ɹ ˌiː t ˌɜː n"},
    {"weak_prefix_before_weak", u"return", u"R IY0 T ER0 N", u"r|e|t|ur|n", u"ɹ ˌiː t ɚ n"},
    // whole-word passes and the final filter
    {"n_before_k", u"bank", u"B AE1 N K", nullptr, u"b ˈæ ŋ k"},
    {"n_before_g", u"bang", u"B AE1 N G", nullptr, u"b ˈæ ŋ ɡ"},
    {"two_primaries_adjacent", u"papa", u"P AA1 P AA1", nullptr, u"p ɑː p ˈɑː"},
    {"two_primaries_apart", u"papapa", u"P AA1 P AH0 P AA1", nullptr, u"p ˌɑː p ə p ˈɑː"},
    {"unknown_symbol_dropped", u"kxa", u"K XX1 AA1", nullptr, u"k ˈɑː"},
    {"phone_symbol_token_kept", u"aq", u"AA1 ʔ", nullptr, u"ˈɑː ʔ"},
};

// The lambda names each test after its row instead of its index, as in
// Rules/ConvertWord.GivesThePhones/glottal_t, so that a filter can run a single row.
INSTANTIATE_TEST_SUITE_P(Rules, ConvertWord, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConvertCase> &info) { return std::string(info.param.name); });

// A table row can't express an empty token list, because splitting an empty string gives one empty
// token. The suite name does not clash with the parameterised tests, which carry the prefix
// Rules/.
TEST(ConvertWord, NoTokensGiveNoPhones)
{
    EXPECT_TRUE(convertWord(u"x"_s, {}, std::nullopt).isEmpty());
    // Here the alignment is present but has no chunks, which matches the zero tokens.
    EXPECT_TRUE(convertWord(QString(), {}, QStringList()).isEmpty());
}

// The letters keep their order in the spelling, and y counts as a vowel letter both at the start
// of yacht and inside rhythm.
TEST(VowelLettersOf, KeepsOnlyVowelLetters)
{
    EXPECT_EQ(vowelLettersOf(u"strength"_s), u"e"_s);
    EXPECT_EQ(vowelLettersOf(u"yacht"_s), u"ya"_s);
    EXPECT_EQ(vowelLettersOf(u"rhythm"_s), u"y"_s);
    EXPECT_EQ(vowelLettersOf(u"dge"_s), u"e"_s);
    EXPECT_EQ(vowelLettersOf(QString()), QString());
}

} // namespace
