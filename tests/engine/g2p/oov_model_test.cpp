/*
 * Drives OovModel, which predicts the phones of a word from its letters, with small networks
 * written to temporary folders. Nearly all the tests use a network that turns a letter directly
 * into one symbol or a blank, so the expected phones can be read off the spelling. One
 * hand-computed recurrent unit checks the arithmetic itself. The remaining tests damage the files
 * and pin three outcomes: load returns false, load throws AppError, or load succeeds and predict
 * throws later. In these tests load comes before predict, and a model that did not load answers
 * with no prediction.
 */
#include "app/engine/g2p/oov_model.h"

#include "app/common/app_error.h"
#include "app/engine/text/word_limits.h"
#include "tests/engine/oov_fixture.h"
#include "tests/engine/phonemizer_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Letters and what each one reads as: x and the apostrophe are blanks.
const QString kLetters = u"abcdmrtxy'"_s;
// Class 0 is the blank, so class n stands for kSymbols[n - 1]: the letter c has class 3 and reads
// as K. Reordering this list means renumbering kClassOf.
const QStringList kSymbols = {u"EH1"_s, u"B"_s, u"K"_s, u"D"_s, u"M"_s, u"R"_s, u"T"_s, u"IY0"_s};
// Runs parallel to kLetters, one class per letter. The two zeros sit under x and the apostrophe.
const QList<int> kClassOf = {1, 2, 3, 4, 5, 6, 7, 0, 8, 0};

// The keys carry no stress digit, so EH serves the symbol EH1 and IY serves IY0. Only the symbols
// needed for "marry" are listed, and R may cover either one or two letters.
const char *const kAlign = R"({"M": {"m": -1}, "EH": {"a": -1}, "R": {"rr": -1, "r": -1}, "IY": {"y": -1}})";

// With one slot a letter gives one output frame; more slots give it several frames, which changes
// how repeated letters merge.
OovFixture::Network _network(int slotCount = 1, int layers = 1)
{
    return OovFixture::letterCopy(kLetters, kSymbols, kClassOf, slotCount, layers);
}

// Writes a missing prediction as "none", so that one string comparison covers both outcomes and a
// failure prints readable phones.
QString _describe(const std::optional<PhoneList> &phones)
{
    if (!phones)
        return u"none"_s;
    QStringList forms;
    for (const Phone &phone : *phones)
        forms.append(phone.toString());
    return forms.join(u' ');
}

// A model loaded from a folder holding network (and align.json when given).
class Loaded {
public:
    // Uses EXPECT_TRUE because the fatal ASSERT macros return from the function and cannot be used
    // in a constructor. A failed load is therefore reported, but the test goes on.
    explicit Loaded(const OovFixture::Network &network, const char *align = nullptr)
    {
        OovFixture::write(m_dir.path(), network);
        if (align)
            OovFixture::writeFile(m_dir.path(), u"align.json"_s, align);
        EXPECT_TRUE(model.load(m_dir.path()));
    }

    OovModel model;

private:
    // QTemporaryDir deletes its folder when destroyed, so holding it as a member keeps the files
    // on disk while the model is in use.
    QTemporaryDir m_dir;
};

// Starts from the JSON the fixture would write for this network, so an edit changes one detail and
// the rest stays valid.
QByteArray _editedJson(const OovFixture::Network &network, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject root = QJsonDocument::fromJson(OovFixture::json(network)).object();
    edit(root);
    return QJsonDocument(root).toJson();
}

// Sets one field of one tensor entry of g2p.json.
std::function<void(QJsonObject &)> _setTensorField(const QString &name, const QString &field, const QJsonValue &value)
{
    // Captures by value, because the returned function runs after the arguments are gone.
    // QJsonObject hands out copies, so the changed entry has to be put back into tensors and
    // tensors back into root; without both inserts the edit would be lost.
    return [=](QJsonObject &root) {
        QJsonObject tensors = root.value(u"tensors"_s).toObject();
        QJsonObject entry = tensors.value(name).toObject();
        entry.insert(field, value);
        tensors.insert(name, entry);
        root.insert(u"tensors"_s, tensors);
    };
}

TEST(OovModel, LoadsTheFiles)
{
    // The letter a appears twice, at indices 1 and 4, to show which one wins. Indices start at 1,
    // which leaves row 0 of the embedding to no letter.
    OovFixture::Network network = OovFixture::letterCopy(u"abca"_s, {u"AA1"_s}, {1, 1, 1, 1}, 2);
    Loaded loaded(network, kAlign);
    const OovModel &model = loaded.model;
    EXPECT_TRUE(model.ready());
    EXPECT_EQ(model.letters, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"a"_s}));
    // A repeated letter keeps its last index.
    EXPECT_EQ(model.letterIndex.value(u'a'), 4);
    EXPECT_EQ(model.letterIndex.value(u'b'), 2);
    EXPECT_EQ(model.symbols, QStringList{u"AA1"_s});
    EXPECT_EQ(model.slotCount, 2);
    ASSERT_TRUE(model.aligner);
    EXPECT_EQ(model.aligner->scores.value(u"R"_s).value(u"rr"_s), -1.0);
    // Views follow the file: the embedding first, the slots right after it.
    const qsizetype embedSize = 5 * 6;
    EXPECT_EQ(model.tensors.value(u"embed__weight"_s).offset, 0);
    EXPECT_EQ(model.tensors.value(u"embed__weight"_s).size, embedSize);
    EXPECT_EQ(model.tensors.value(u"slot"_s).offset, embedSize);
    EXPECT_EQ(qsizetype(model.weights.size()), OovFixture::weights(network).size() / 4);
}

struct PredictCase {
    const char *name;
    const char16_t *word;
    const char16_t *phones; // "none" for no prediction
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct. It must stay in the namespace of PredictCase.
void PrintTo(const PredictCase &c, std::ostream *os)
{
    *os << c.name;
}

class OovPredict : public testing::TestWithParam<PredictCase> {};

TEST_P(OovPredict, ReadsTheLetters)
{
    // Static, so the network is written and loaded once and then shared by the whole table. This
    // relies on one prediction leaving nothing behind that alters the next.
    static Loaded loaded(_network());
    EXPECT_EQ(_describe(loaded.model.predict(QString::fromUtf16(GetParam().word))),
              QString::fromUtf16(GetParam().phones));
}

// Equal neighbouring classes merge before blanks are dropped: "caat" gives K EH1 T, while in
// "caxat" the blank of x keeps both vowels apart. Of two stressed vowels only the last keeps its
// mark, hence "k ɛ ˈɛ t". An R without a vowel beside it turns into ɚ, so "brd" gains a vowel and
// is accepted, while "bd" has none and yields no prediction. In "ar" the vowel and the R come out
// as the single phone ɛɹ.
const PredictCase kPredictCases[] = {
    {"one_symbol_per_letter", u"cat", u"k ˈɛ t"},
    {"upper_case", u"CAT", u"k ˈɛ t"},
    {"outer_apostrophes", u"'cat'", u"k ˈɛ t"},
    {"repeats_merge", u"caat", u"k ˈɛ t"},
    {"blank_keeps_repeats", u"caxat", u"k ɛ ˈɛ t"},
    {"only_blanks", u"xx'x", u"none"},
    {"lone_r_becomes_er", u"brd", u"b ˈɚ d"},
    {"r_next_to_vowel_stays", u"ar", u"ˈɛɹ"},
    {"second_r_of_two_stays", u"brxr", u"b ˈɚ"},
    {"no_vowel", u"bd", u"none"},
    {"no_letter_of_the_alphabet", u"éû9", u"none"},
    {"only_apostrophes", u"'''", u"none"},
    {"empty", u"", u"none"},
};

INSTANTIATE_TEST_SUITE_P(Table, OovPredict, testing::ValuesIn(kPredictCases),
                         [](const testing::TestParamInfo<PredictCase> &info) { return std::string(info.param.name); });

// The word is lowercased, letters outside the alphabet are dropped and apostrophes are stripped
// from the ends only, so "Don't" loses o and n but keeps its inner apostrophe. À is dropped, not
// folded to a, and the emoji goes as a whole although it takes two UTF-16 units. x stays, because
// a letter that reads as a blank still belongs to the alphabet.
TEST(OovModel, SpellableKeepsTheAlphabet)
{
    Loaded loaded(_network());
    const OovModel &model = loaded.model;
    EXPECT_EQ(model.spellable(u"Don't"_s), u"d't"_s);
    EXPECT_EQ(model.spellable(u"''Cat''"_s), u"cat"_s);
    EXPECT_EQ(model.spellable(u"c😀a"_s), u"ca"_s);
    EXPECT_EQ(model.spellable(u"ÀB"_s), u"b"_s);
    EXPECT_EQ(model.spellable(u"'x'"_s), u"x"_s);
    EXPECT_EQ(model.spellable(u"''"_s), QString());
}

TEST(OovModel, SlotFramesSeparateRepeatedLetters)
{
    // With two slots the two a's of "caat" no longer form one run of equal frames, so both vowels
    // survive, unlike in the one-slot table. "cat" shows that the extra frames add no phones of
    // their own.
    Loaded loaded(_network(2));
    EXPECT_EQ(_describe(loaded.model.predict(u"caat"_s)), u"k ɛ ˈɛ t"_s);
    EXPECT_EQ(_describe(loaded.model.predict(u"cat"_s)), u"k ˈɛ t"_s);
}

TEST(OovModel, LaterLayersReadTheLayerBefore)
{
    // Three stacked layers have to give the same answer as the single layer does for this word.
    Loaded loaded(_network(1, 3));
    EXPECT_EQ(_describe(loaded.model.predict(u"caxat"_s)), u"k ɛ ˈɛ t"_s);
}

TEST(OovModel, EqualLogitsPickTheLowerClass)
{
    // Letter b (index 2) scores 1 for class 2 (B) already; give class 3 (K)
    // the same.
    OovFixture::Network network = _network();
    // The matrix has one row per class and one column per state, the forward half first and then
    // the backward half. With 12 units per direction width is 24, so entry 74 takes the value of
    // entry 50 and entry 86 that of entry 62. Both halves must be copied, or the two logits would
    // differ and there would be no tie.
    OovFixture::Tensor &out = network.tensor(u"out__weight"_s);
    const qsizetype width = out.shape.at(1);
    out.values[std::size_t(3 * width + 2)] = out.values[std::size_t(2 * width + 2)];
    out.values[std::size_t(3 * width + width / 2 + 2)] = out.values[std::size_t(2 * width + width / 2 + 2)];
    Loaded loaded(network);
    EXPECT_EQ(_describe(loaded.model.predict(u"ab"_s)), u"ˈɛ b"_s);
}

TEST(OovModel, AlignsWhenTheAlignerIsLoaded)
{
    // m a rr y: the doubled r makes the vowel "æ" only when the letters are
    // aligned to the symbols.
    Loaded aligned(_network(), kAlign);
    Loaded unaligned(_network());
    EXPECT_EQ(_describe(aligned.model.predict(u"marry"_s)), u"m ˈæ ɹ i"_s);
    EXPECT_EQ(_describe(unaligned.model.predict(u"marry"_s)), u"m ˈɛ ɹ i"_s);
    // Seventeen letters for four symbols cannot be aligned.
    EXPECT_EQ(_describe(aligned.model.predict(u"mxxxxaxxxxrrxxxxy"_s)), u"m ˈɛ ɹ i"_s);
}

// A one-unit GRU whose states are worked out by hand. Letters a and b embed
// as 1 and -1; both directions use W_ih = (0, 0, 1), W_hh = (0, 0, 1),
// b_ih = (1, -1, 0), b_hh = (0, 0, 0.5), so r = σ(1), z = σ(-1) and
// h' = (1 - z)·tanh(x + r·(0.5 + h)) + z·h. Over "ab":
//   forward  h(a) = 0.6416277, h(b) = 0.0527315
//   backward h(b) = -0.4102138, h(a) = 0.4656136 (read from the end)
// The output class "AA1" has logit weight·(forward, backward) + bias against
// a blank of 0, so the word is pronounced exactly when some frame's logit is
// positive.
OovFixture::Network _handNetwork(float forward, float backward, float bias)
{
    // The single slot is zero, so a frame's input is just the letter's embedding, 1 or -1. The
    // three rows of the gate weights are in the order r, z, h'. Row 0 of the output layer is all
    // zero, which fixes the blank's logit at 0.
    OovFixture::Network network;
    network.letters = u"ab"_s;
    network.symbols = {u"AA1"_s};
    network.add(u"embed__weight"_s, {0.0f, 1.0f, -1.0f}, {3, 1});
    network.add(u"slot"_s, {0.0f}, {1, 1});
    for (const QString &suffix : {QString(), u"_reverse"_s}) {
        network.add(u"gru__weight_ih_l0"_s + suffix, {0.0f, 0.0f, 1.0f}, {3, 1});
        network.add(u"gru__weight_hh_l0"_s + suffix, {0.0f, 0.0f, 1.0f}, {3, 1});
        network.add(u"gru__bias_ih_l0"_s + suffix, {1.0f, -1.0f, 0.0f});
        network.add(u"gru__bias_hh_l0"_s + suffix, {0.0f, 0.0f, 0.5f});
    }
    network.add(u"out__weight"_s, {0.0f, 0.0f, forward, backward}, {2, 2});
    network.add(u"out__bias"_s, {0.0f, bias});
    return network;
}

struct StateCase {
    const char *name;
    float forward;  // logit weight of the forward state
    float backward; // logit weight of the backward state
    // Taken from the worked values above _handNetwork; a change to its weights calls for new
    // numbers here.
    float value;    // the state probed: the logit is positive when it lies beyond
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

class OovGruState : public testing::TestWithParam<StateCase> {};

// Each probe tests one state against thresholds just below and just above
// it; the other frame's state lies far on the silent side.
TEST_P(OovGruState, MatchesTheHandComputedState)
{
    const StateCase &c = GetParam();
    // One of the two weights is 0 and the other +1 or -1, so the sum is the sign of the probe. For
    // forward_a the biases are -0.6415276 and -0.6417276, which put the logit of frame a at
    // +0.0001 and -0.0001: first spoken, then silent. A weight of -1 swaps the two outcomes.
    const float weight = c.forward + c.backward; // +1 or -1
    const float margin = 1e-4f;
    Loaded below(_handNetwork(c.forward, c.backward, -weight * (c.value - margin)));
    Loaded above(_handNetwork(c.forward, c.backward, -weight * (c.value + margin)));
    EXPECT_EQ(_describe(below.model.predict(u"ab"_s)), weight > 0 ? u"ˈɑː"_s : u"none"_s);
    EXPECT_EQ(_describe(above.model.predict(u"ab"_s)), weight > 0 ? u"none"_s : u"ˈɑː"_s);
}

// Weight +1 is used for the larger of a direction's two states and -1 for the smaller. That keeps
// the other frame's logit negative: in forward_b, frame a gets about -0.64 + 0.05.
const StateCase kStateCases[] = {
    {"forward_a", 1, 0, 0.6416277f},
    {"forward_b", -1, 0, 0.0527315f},
    {"backward_a", 0, 1, 0.4656136f},
    {"backward_b", 0, -1, -0.4102138f},
};

INSTANTIATE_TEST_SUITE_P(Hand, OovGruState, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase> &info) { return std::string(info.param.name); });

// An absent file is an ordinary condition: load returns false instead of throwing, and predict
// then gives nothing.
TEST(OovModel, MissingFilesLeaveTheModelOff)
{
    for (const QString &missing : {u"g2p.json"_s, u"g2p.bin"_s}) {
        QTemporaryDir dir;
        OovFixture::write(dir.path(), _network());
        QFile::remove(dir.path() + u'/' + missing);
        OovModel model;
        EXPECT_FALSE(model.load(dir.path())) << missing.toStdString();
        EXPECT_FALSE(model.ready());
        EXPECT_FALSE(model.predict(u"cat"_s));
    }
}

// An empty function means no change at that stage. The reason is matched as a part of the refusal
// text, so rewording the messages in the model affects this table.
struct CorruptCase {
    const char *name;
    std::function<void(OovFixture::Network &)> network; // changes before writing
    std::function<void(QJsonObject &)> json;            // changes to g2p.json
    std::function<void(QByteArray &)> bin;              // changes to g2p.bin
    const char *reason;                                 // part of the refusal
};

void PrintTo(const CorruptCase &c, std::ostream *os)
{
    *os << c.name;
}

class OovCorrupt : public testing::TestWithParam<CorruptCase> {};

// The model first loads a good network, then the corrupt one: the load
// refuses it, the model is empty and predictions are nothing.
TEST_P(OovCorrupt, SwitchesTheModelOff)
{
    const CorruptCase &c = GetParam();
    QTemporaryDir good;
    OovFixture::write(good.path(), _network());
    // The same object is loaded twice on purpose: a refused load must also clear what the good
    // load left, tensors included.
    OovModel model;
    ASSERT_TRUE(model.load(good.path()));

    OovFixture::Network network = _network();
    // The network is changed first because both files are derived from it. The JSON and binary
    // edits come after and touch one file only, which makes the two disagree.
    if (c.network)
        c.network(network);
    QByteArray json = OovFixture::json(network);
    if (c.json)
        json = _editedJson(network, c.json);
    QByteArray bin = OovFixture::weights(network);
    if (c.bin)
        c.bin(bin);
    QTemporaryDir dir;
    OovFixture::writeFile(dir.path(), u"g2p.json"_s, json);
    OovFixture::writeFile(dir.path(), u"g2p.bin"_s, bin);

    EXPECT_FALSE(model.load(dir.path()));
    EXPECT_FALSE(model.ready());
    EXPECT_TRUE(model.tensors.isEmpty());
    EXPECT_FALSE(model.predict(u"cat"_s));
    EXPECT_TRUE(model.refusal.contains(QString::fromUtf8(c.reason))) << model.refusal.toStdString();
}

// Changes only the declared shape and leaves the values alone, so the description no longer
// matches the floats.
const auto _shape = [](const char16_t *name, QList<qint64> shape) {
    return [=](OovFixture::Network &network) { network.tensor(QString::fromUtf16(name)).shape = shape; };
};

// The sizes follow from 10 letters and 8 symbols at 12 units: the embedding has 11 × 12 = 132
// floats, a gate matrix 3 × 12 = 36 rows, and the output 9 classes by 24 states. The mismatched
// shapes are mostly one short of these. 2^40 × 2^40 is 2^80, which does not fit in 64 bits, so the
// size check must not rely on the plain product. Appending 8 MiB puts the file over the limit by
// the size of the real weights.
const CorruptCase kCorruptCases[] = {
    {"short_bin", {}, {}, [](QByteArray &bin) { bin.chop(4); }, "lies outside g2p.bin"},
    {"empty_bin", {}, {}, [](QByteArray &bin) { bin.clear(); }, "lies outside g2p.bin"},
    {"offset_past_end", {}, _setTensorField(u"out__bias"_s, u"offset"_s, 1e9), {}, "lies outside g2p.bin"},
    {"negative_offset", {}, _setTensorField(u"slot"_s, u"offset"_s, -1), {}, "lies outside g2p.bin"},
    {"negative_dimension", _shape(u"slot", {-1, 12}), {}, {}, "lies outside g2p.bin"},
    {"product_overflows", _shape(u"slot", {qint64(1) << 40, qint64(1) << 40}), {}, {}, "lies outside g2p.bin"},
    {"embedding_rows_disagree", _shape(u"embed__weight", {131}), {}, {}, "\"embed__weight\" does not fit"},
    {"slot_count_disagrees", {}, [](QJsonObject &root) { root.insert(u"slots"_s, 3); }, {}, "\"slot\" does not fit"},
    {"input_weights_disagree", _shape(u"gru__weight_ih_l0", {35, 12}), {}, {}, "\"gru__weight_ih_l0\" does not fit"},
    {"recurrent_weights_disagree",
     _shape(u"gru__weight_hh_l0_reverse", {36, 11}),
     {},
     {},
     "\"gru__weight_hh_l0_reverse\" does not fit"},
    {"gate_biases_not_three", _shape(u"gru__bias_ih_l0", {35}), {}, {}, "\"gru__bias_ih_l0\" does not fit"},
    {"recurrent_bias_disagrees", _shape(u"gru__bias_hh_l0", {35}), {}, {}, "\"gru__bias_hh_l0\" does not fit"},
    {"output_weights_disagree", _shape(u"out__weight", {9, 23}), {}, {}, "\"out__weight\" does not fit"},
    {"classes_without_symbols",
     [](OovFixture::Network &network) { network.symbols.removeLast(); },
     {},
     {},
     "\"out__bias\" does not fit"},
    // Beyond the sane limits: every frame count and size agrees, but each
    // unknown word would cost minutes.
    {"too_many_slots",
     [](OovFixture::Network &network) { network = _network(5); },
     {},
     {},
     "5 slots per letter, more than the 4"},
    {"weights_over_the_limit",
     {},
     {},
     [](QByteArray &bin) { bin.append(QByteArray(8 * 1024 * 1024, '\0')); },
     "more than the 8388608"},
    // A second view of floats another tensor already holds: a small file
    // could describe a network of any size this way.
    {"tensors_share_floats",
     {},
     [](QJsonObject &root) {
         QJsonObject tensors = root.value(u"tensors"_s).toObject();
         tensors.insert(u"out__weight_copy"_s, tensors.value(u"out__weight"_s));
         root.insert(u"tensors"_s, tensors);
     },
     {},
     "together hold more floats than g2p.bin"},
};

INSTANTIATE_TEST_SUITE_P(Files, OovCorrupt, testing::ValuesIn(kCorruptCases),
                         [](const testing::TestParamInfo<CorruptCase> &info) { return std::string(info.param.name); });

TEST(OovModel, WordsPastTheReadLimitAreNotPredicted)
{
    Loaded loaded(_network());
    // Repeating gives 66 letters, so the limit must be at most 66 for the cut to land exactly on
    // it. One letter more must then give no prediction.
    const QString longest = (u"cat"_s.repeated(22)).left(kLongestReadWord);
    EXPECT_NE(_describe(loaded.model.predict(longest)), u"none"_s);
    EXPECT_EQ(_describe(loaded.model.predict(longest + u"t"_s)), u"none"_s);
}

TEST(OovModel, TrailingBytesAreIgnored)
{
    QTemporaryDir dir;
    OovFixture::write(dir.path(), _network());
    QFile bin(dir.path() + u"/g2p.bin"_s);
    ASSERT_TRUE(bin.open(QIODevice::Append));
    // Three bytes are less than one float, so they cannot form a further weight.
    bin.write("\x01\x02\x03", 3);
    bin.close();
    OovModel model;
    ASSERT_TRUE(model.load(dir.path()));
    EXPECT_EQ(_describe(model.predict(u"cat"_s)), u"k ˈɛ t"_s);
}

// Covers JSON whose structure cannot be read: cut short, not an object, a key missing, or a number
// of the wrong kind. These throw, whereas well-formed values that merely disagree with the
// weights, such as an offset of -1, make load return false.
TEST(OovModel, MalformedJsonIsAnError)
{
    const OovFixture::Network network = _network();
    const auto remove = [](const QString &key) { return [=](QJsonObject &root) { root.remove(key); }; };
    const QList<QByteArray> files = {
        "{\"letters\": ",
        "[1, 2]",
        _editedJson(network, remove(u"letters"_s)),
        _editedJson(network, remove(u"symbols"_s)),
        _editedJson(network, remove(u"slots"_s)),
        _editedJson(network, remove(u"tensors"_s)),
        _editedJson(network, [](QJsonObject &root) { root.insert(u"slots"_s, u"two"_s); }),
        _editedJson(network, _setTensorField(u"slot"_s, u"offset"_s, 1.5)),
        _editedJson(network,
                    [](QJsonObject &root) {
                        QJsonObject tensors = root.value(u"tensors"_s).toObject();
                        // This entry has a shape but no offset.
                        tensors.insert(u"slot"_s, QJsonObject{{u"shape"_s, QJsonArray{1, 12}}});
                        root.insert(u"tensors"_s, tensors);
                    }),
    };
    for (const QByteArray &json : files) {
        QTemporaryDir dir;
        OovFixture::write(dir.path(), network);
        OovFixture::writeFile(dir.path(), u"g2p.json"_s, json);
        OovModel model;
        EXPECT_THROW(model.load(dir.path()), AppError) << json.left(200).toStdString();
        EXPECT_FALSE(model.ready());
    }
}

TEST(OovModel, UnreadableWeightsAreAnError)
{
    QTemporaryDir dir;
    OovFixture::writeFile(dir.path(), u"g2p.json"_s, OovFixture::json(_network()));
    // A folder with the file's name exists but cannot be read as a file, so load throws instead of
    // treating the weights as missing.
    QDir(dir.path()).mkdir(u"g2p.bin"_s);
    OovModel model;
    EXPECT_THROW(model.load(dir.path()), AppError);
}

// Load does not insist on a full list of tensors; the gap shows only when a prediction needs the
// one that is absent. "123" has no letter of the alphabet and returns before that point.
TEST(OovModel, UnlistedTensorFailsWhenNeeded)
{
    QTemporaryDir dir;
    const OovFixture::Network network = _network();
    OovFixture::write(dir.path(), network);
    OovFixture::writeFile(dir.path(), u"g2p.json"_s, _editedJson(network, [](QJsonObject &root) {
                              QJsonObject tensors = root.value(u"tensors"_s).toObject();
                              tensors.remove(u"out__bias"_s);
                              root.insert(u"tensors"_s, tensors);
                          }));
    OovModel model;
    ASSERT_TRUE(model.load(dir.path()));
    EXPECT_TRUE(model.ready());
    // Words that need no network still get their answer.
    EXPECT_FALSE(model.predict(u"123"_s));
    EXPECT_THROW(model.predict(u"cat"_s), AppError);
}

TEST(OovModel, ReadsTheFixtureFolder)
{
    // The network sits beside the other phonemizer files.
    QTemporaryDir dir;
    PhonemizerFixture::write(dir.path());
    OovFixture::write(dir.path(), _network());
    OovModel model;
    ASSERT_TRUE(model.load(dir.path()));
    // No align.json is written here, so the model works without an aligner.
    EXPECT_FALSE(model.aligner);
    EXPECT_EQ(_describe(model.predict(u"Cat"_s)), u"k ˈɛ t"_s);
}

} // namespace
