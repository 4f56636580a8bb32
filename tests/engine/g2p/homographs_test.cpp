/*
 * Checks how Homographs chooses between the pronunciations of a word from the words around it. The
 * data come from a JSON file with senses and model weights and a tab-separated rule file, written
 * to a temporary folder and loaded, or from a small model that a test builds in memory. pronounce
 * goes by the first rule of the word that holds, in file order; when none holds, a weighted score
 * of context features decides. Further tests cover plurals, tags, missing files, repeated loads
 * and refused data.
 */
#include "app/engine/g2p/homographs.h"

#include "app/common/app_error.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fails the test on text that does not parse and returns an empty list, which keeps the error
// result from being dereferenced.
PhoneList _ph(const QString &text)
{
    const Result<PhoneList> phones = parsePhones(text);
    EXPECT_TRUE(phones.ok()) << text.toStdString();
    return phones.ok() ? *phones : PhoneList{};
}

QString _text(const PhoneList &phones)
{
    QStringList parts;
    for (const Phone &phone : phones)
        parts.append(phone.toString());
    return parts.join(u' ');
}

QStringList _words(const QString &sentence)
{
    // Empty parts are skipped so that doubled or trailing spaces can't shift the index that a case
    // gives.
    return sentence.split(u' ', Qt::SkipEmptyParts);
}

// The senses of the data file below, by phones.
const QString kRecordNoun = u"ɹ ˈɛ k ɚ d"_s;
const QString kRecordVerb = u"ɹ ᵻ k ˈɔːɹ d"_s;
const QString kLeadMetal = u"l ˈɛ d"_s;
const QString kLeadVerb = u"l ˈiː d"_s;
const QString kCloseAdj = u"k l ˈoʊ s"_s;
const QString kCloseVerb = u"k l ˈoʊ z"_s;
const QString kBassFish = u"b ˈæ s"_s;
const QString kBassMusic = u"b ˈeɪ s"_s;

// The numbers let a score be worked out by hand. pooled adds 0.25 for a noun-verb word, 3 after TO
// and -3 after DET; its 100 for p1=will would outweigh everything else, so it shows whether pooled
// word features are read. lead has a bias of -1 and no weights, so 0.25 - 1 = -0.75 gives its noun
// sense. bass has a bias and a weight table for each sense, in the order of its senses.
const QString kJson = uR"({
  "pooled": {"bias": 0.25, "weights": {"tp1=TO": 3, "tp1=DET": -3, "p1=will": 100}},
  "plural_bases": ["record", "close"],
  "words": {
    "record": {
      "senses": [{"id": "n", "role": "n", "phones": "ɹ ˈɛ k ɚ d"},
                 {"id": "v", "role": "v", "phones": "ɹ ᵻ k ˈɔːɹ d"}],
      "model": {"kind": "noun-verb", "bias": -0.5, "weights": {"w=album": -4}}
    },
    "lead": {
      "senses": [{"id": "metal", "role": "n", "phones": "l ˈɛ d"},
                 {"id": "v", "role": "v", "phones": "l ˈiː d"}],
      "model": {"kind": "noun-verb", "bias": -1, "weights": {}}
    },
    "close": {
      "senses": [{"id": "adj", "role": "n", "phones": "k l ˈoʊ s"},
                 {"id": "v", "role": "v", "phones": "k l ˈoʊ z"}],
      "model": {"kind": "noun-verb", "bias": 0, "weights": {}}
    },
    "bass": {
      "senses": [{"id": "fish", "role": "n", "phones": "b ˈæ s"},
                 {"id": "music", "role": "n", "phones": "b ˈeɪ s"}],
      "model": {"kind": "sense", "bias": [0, 0.5], "weights": [{"w=fish": 1, "w=lake": 1}, {}]}
    }
  }
})"_s;

// word, sense, conditions, then three cells the chooser does not read.
const QString kRules = u"# word\tsense\tconditions\tnote\tsource\tcount\n"
                       u"lead\tmetal\tfirst\t-\t-\t-\n"
                       u"lead\tv\tnext: the a\t-\t-\t-\n"
                       u"lead\tv\taux: will to ; next: it\t-\t-\t-\n"
                       u"lead\tv\tpipe: pipe pipes\t-\t-\t-\n"
                       u"lead\tv\tjoined: red\t-\t-\t-\n"
                       u"lead\tnowhere\tnext: up\t-\t-\t-\n"
                       u"lead\tv\tbefore: must\t-\t-\t-\n"
                       u"lead\tv\tbefore: the\t-\t-\n"
                       u"bass\tmusic\t\t-\t-\t-\n"
                       u"bass\tfish\t\t-\t-\t-\n"_s;

// Loads a fixture folder holding the files; the error message of a failed
// load, empty on success.
QString _load(Homographs &homographs, const QMap<QString, QString> &files, const QStringList &omit = {})
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    PhonemizerFixture::Options options;
    options.replace = files;
    options.omit = omit;
    PhonemizerFixture::write(dir.path(), options);
    try {
        homographs.load(dir.path());
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

Homographs _loaded()
{
    Homographs homographs;
    EXPECT_EQ(_load(homographs, {{u"homographs.json"_s, kJson}, {u"homograph_rules.tsv"_s, kRules}}), QString());
    return homographs;
}

QString _pick(const Homographs &homographs, const QString &word, const QString &sentence, int index,
              bool joined = false)
{
    // Keeps the phones and drops the plural flag of the reading, which PluralsOfListedWords
    // checks.
    return _text(homographs.pronounce(word, _words(sentence), index, joined).phones);
}

TEST(Homographs, LoadsSensesModelsAndRules)
{
    const Homographs homographs = _loaded();
    EXPECT_EQ(homographs.words.size(), 4);
    EXPECT_DOUBLE_EQ(homographs.pooledBias, 0.25);
    EXPECT_DOUBLE_EQ(homographs.pooledWeights.value(u"tp1=TO"_s), 3);
    EXPECT_EQ(homographs.pluralBases, (QSet<QString>{u"record"_s, u"close"_s}));

    const HomographEntry record = homographs.words.value(u"record"_s);
    ASSERT_EQ(record.senses.size(), 2);
    EXPECT_EQ(record.senses.at(1), (Sense{u"v"_s, u"v"_s, _ph(kRecordVerb)}));
    EXPECT_TRUE(record.model.isNounVerb);
    EXPECT_DOUBLE_EQ(record.model.bias, -0.5);

    const HomoModel bass = homographs.words.value(u"bass"_s).model;
    // A kind other than noun-verb fills biases and weightsPerSense, with one item for each sense,
    // instead of the single bias and weights.
    EXPECT_FALSE(bass.isNounVerb);
    EXPECT_EQ(bass.biases, (QList<double>{0, 0.5}));
    ASSERT_EQ(bass.weightsPerSense.size(), 2);
    EXPECT_DOUBLE_EQ(bass.weightsPerSense.at(0).value(u"w=lake"_s), 1);

    // The line with five cells is skipped; the others keep file order.
    const QList<Homographs::Rule> lead = homographs.rules.value(u"lead"_s);
    ASSERT_EQ(lead.size(), 7);
    // A condition without a colon, such as first, gets an empty word set.
    EXPECT_EQ(lead.at(0), (Homographs::Rule{u"metal"_s, {{u"first"_s, {}}}}));
    // A semicolon separates conditions and spaces separate the words of one condition. The words
    // become a set, so their order is lost.
    EXPECT_EQ(lead.at(2).conditions,
              (QList<std::pair<QString, QSet<QString>>>{{u"aux"_s, {u"will"_s, u"to"_s}}, {u"next"_s, {u"it"_s}}}));
    EXPECT_TRUE(homographs.rules.value(u"bass"_s).at(0).conditions.isEmpty());
}

TEST(Homographs, RulesPickTheSense)
{
    const Homographs homographs = _loaded();
    struct Case {
        const char *name;
        QString sentence;
        int index;
        // Says whether the word was joined to the one before it; the sentence itself reads the
        // same either way.
        bool joined;
        QString expected;
    };
    // In Lead the way both first and next: the hold, and the earlier line wins. In will lead the
    // aux condition holds but next: it does not, so the rule fails and the model decides. In the
    // two cases with often, will stands six words before lead, one too far, or five, which is near
    // enough. to lead up would score 0.25 - 1 + 3 = 2.25, a verb, so the metal there comes from
    // the rule that names a missing sense.
    const std::vector<Case> cases = {
        // Without a rule the model reads lead as the metal (score -0.75).
        {"no rule holds", u"x lead"_s, 1, false, kLeadMetal},
        {"first applies at the start of the sentence", u"Lead the way"_s, 0, false, kLeadMetal},
        {"first applies after a sentence end", u"go . Lead the way"_s, 2, false, kLeadMetal},
        {"next reads the following word", u"they lead the way"_s, 1, false, kLeadVerb},
        {"next at the end of the sentence is </s>", u"they lead ."_s, 1, false, kLeadMetal},
        {"aux skips negations and adverbs", u"we will not always lead it"_s, 4, false, kLeadVerb},
        {"aux skips pronouns and determiners", u"will he the lead it"_s, 3, false, kLeadVerb},
        {"aux reads 'll as will", u"we'll lead it"_s, 1, false, kLeadVerb},
        {"aux looks at most five words back", u"will they not very often really lead it"_s, 6, false, kLeadMetal},
        {"aux within five words", u"will they not very often lead it"_s, 5, false, kLeadVerb},
        {"every condition of a rule must hold", u"will lead"_s, 1, false, kLeadMetal},
        {"before skips negations", u"must not lead"_s, 2, false, kLeadVerb},
        {"before does not skip pronouns", u"must he lead"_s, 2, false, kLeadMetal},
        {"window condition anywhere within six words", u"x pipe a b c d e lead"_s, 7, false, kLeadVerb},
        {"window condition does not reach seven words", u"pipe x a b c d e lead"_s, 7, false, kLeadMetal},
        {"joined with the previous word", u"red lead"_s, 1, true, kLeadVerb},
        {"joined needs the hyphen", u"red lead"_s, 1, false, kLeadMetal},
        {"a rule naming a missing sense gives the first sense", u"to lead up"_s, 1, false, kLeadMetal},
        {"rules do not cross a sentence end", u"will . x lead it"_s, 3, false, kLeadMetal},
        {"a rule without conditions always holds", u"the bass fish lake"_s, 1, false, kBassMusic},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The word is passed in lower case while the sentence keeps its capital, as in Lead.
        const QString word = _words(c.sentence).value(c.index).toLower();
        EXPECT_EQ(_pick(homographs, word, c.sentence, c.index, c.joined), c.expected);
    }
}

// record has no rules, so the score decides: the verb above zero, the noun below. After to it is
// -0.25 + 3 = 2.75, after the it is -0.25 - 3 = -3.25, and after will it stays at -0.25 because
// the pooled 100 is not counted. With to before and album after, -0.25 + 3 - 4 = -1.25 gives the
// noun again.
TEST(Homographs, NounVerbModel)
{
    const Homographs homographs = _loaded();
    struct Case {
        const char *name;
        QString sentence;
        int index;
        QString expected;
    };
    // record: pooled bias 0.25 + bias -0.5 = -0.25 before any feature.
    const std::vector<Case> cases = {
        {"negative score picks the noun", u"x record"_s, 1, kRecordNoun},
        {"pooled weight of a tag feature", u"want to record"_s, 2, kRecordVerb},
        {"pooled weight of a tag feature, negative", u"x the record"_s, 2, kRecordNoun},
        {"pooled weights ignore word features", u"x will record"_s, 2, kRecordNoun},
        {"the word's own weights read the bag of words", u"to record an album"_s, 1, kRecordNoun},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_pick(homographs, u"record"_s, c.sentence, c.index), c.expected);
    }
}

// A score of exactly zero favours neither role, so the order of the senses decides. Both orders
// are tried, because a plain comparison with zero would pass one of them by chance.
TEST(Homographs, ScoreOfZeroGivesTheFirstSense)
{
    Homographs homographs;
    const Sense verb{u"v"_s, u"v"_s, _ph(kLeadVerb)};
    const Sense noun{u"metal"_s, u"n"_s, _ph(kLeadMetal)};
    HomographEntry entry{{verb, noun}, {}};
    entry.model.isNounVerb = true;
    homographs.words.insert(u"lead"_s, entry);
    EXPECT_EQ(_pick(homographs, u"lead"_s, u"lead"_s, 0), kLeadVerb);

    entry.senses = {noun, verb};
    homographs.words.insert(u"lead"_s, entry);
    EXPECT_EQ(_pick(homographs, u"lead"_s, u"lead"_s, 0), kLeadMetal);
}

TEST(Homographs, PerSenseModel)
{
    Homographs homographs = _loaded();
    // The first rule for bass has no conditions and would decide before the model is asked.
    homographs.rules.clear();
    // The scores are 0 for the fish and 0.5 for the music; lake in the next sentence raises the
    // fish to 1. In the last one fish stands before the full stop and adds nothing.
    EXPECT_EQ(_pick(homographs, u"bass"_s, u"a bass"_s, 1), kBassMusic) << "bias alone";
    EXPECT_EQ(_pick(homographs, u"bass"_s, u"a bass in the lake"_s, 1), kBassFish);
    EXPECT_EQ(_pick(homographs, u"bass"_s, u"fish . a bass"_s, 3), kBassMusic) << "previous sentence unseen";
}

// A plural gets the phones of its base without an ending, and the flag true says so. the closes
// scores 0.25 - 3 = -2.75, which for close itself means the adjective, but its plural is read as
// the verb. A word without an entry, the empty word and a lone surrogate give an empty reading.
TEST(Homographs, PluralsOfListedWords)
{
    const Homographs homographs = _loaded();
    struct Case {
        const char *name;
        QString word;
        QString sentence;
        int index;
        HomographReading expected;
    };
    const std::vector<Case> cases = {
        {"a listed word", u"record"_s, u"x record"_s, 1, {_ph(kRecordNoun), false}},
        {"a plural is chosen in the same position", u"records"_s, u"want to records"_s, 2, {_ph(kRecordVerb), true}},
        {"the plural of an adjective reading is the verb", u"closes"_s, u"the closes"_s, 1, {_ph(kCloseVerb), true}},
        {"an unlisted word", u"table"_s, u"table"_s, 0, {}},
        {"an empty word", u""_s, u"x"_s, 0, {}},
        {"a lone surrogate", QString(QChar(0xDC00)), u"x"_s, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(homographs.pronounce(c.word, _words(c.sentence), c.index, false), c.expected);
    }
    EXPECT_EQ(_pick(homographs, u"close"_s, u"the close"_s, 1), kCloseAdj);
}

// The index may lie before or after the sentence, and the sentence may be empty or hold nothing
// but end marks. joined is true, so the rules also ask for a previous word that may not exist. A
// listed word must still get a reading.
TEST(Homographs, BadPositionsDoNotCrash)
{
    const Homographs homographs = _loaded();
    for (const int index : {-1, 0, 5, 100}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(homographs.pronounce(u"record"_s, {}, index, true).phones.isEmpty());
        EXPECT_FALSE(homographs.pronounce(u"lead"_s, _words(u"! ! !"_s), index, true).phones.isEmpty());
    }
}

// A model that picks the verb exactly when feature is among the word's
// features (the noun-verb score is 1 - 0.5 with it, -0.5 without).
Homographs _probe(const QString &feature)
{
    Homographs homographs;
    HomographEntry entry{{Sense{u"n"_s, u"n"_s, _ph(kRecordNoun)}, Sense{u"v"_s, u"v"_s, _ph(kRecordVerb)}}, {}};
    entry.model.isNounVerb = true;
    entry.model.bias = -0.5;
    // The weight goes into the word's own model, which counts word features too; the pooled
    // weights would ignore those.
    entry.model.weights.insert(feature, 1);
    homographs.words.insert(u"probe"_s, entry);
    return homographs;
}

// Each feature is probed through pronounce by a model whose single weight is that feature: the
// verb means that it is present, the noun that it is not. The absent lists catch a feature that is
// set where it should not be.
TEST(Homographs, Features)
{
    struct Case {
        const char *name;
        QString sentence;
        int index;
        QStringList present;
        QStringList absent;
    };
    const std::vector<Case> cases = {
        {"a slice of the word alone",
         u"probe"_s,
         0,
         {u"tp1=<s>"_s, u"tp2=<s>"_s, u"tn1=</s>"_s, u"tn2=</s>"_s, u"tp2p1=<s>+<s>"_s, u"tp1n1=<s>+</s>"_s,
          u"tn1n2=</s>+</s>"_s, u"first"_s, u"p1=<s>"_s, u"p2=<s>"_s, u"n1=</s>"_s, u"n2=</s>"_s},
         {u"cap"_s, u"w=probe"_s}},
        {"after a sentence end",
         u"We sang . probe it now"_s,
         3,
         {u"first"_s, u"tp1=<s>"_s, u"p1=<s>"_s, u"n1=it"_s, u"n2=now"_s, u"tn1=SUBJ"_s, u"tn1n2=SUBJ+ADV"_s, u"w=it"_s,
          u"w=now"_s},
         {u"w=we"_s, u"w=sang"_s, u"p1=."_s, u"tp1=PUNCT"_s}},
        {"a capital inside the sentence",
         u"the Probe works"_s,
         1,
         {u"cap"_s, u"tp1=DET"_s, u"tp2=<s>"_s, u"tp1n1=DET+S"_s, u"p1=the"_s, u"w=the"_s, u"w=works"_s},
         {u"first"_s}},
        {"a capital at the start", u"Probe it"_s, 0, {u"first"_s}, {u"cap"_s, u"w=probe"_s}},
        {"the end mark belongs to the sentence",
         u"I probe !"_s,
         1,
         {u"n1=!"_s, u"tn1=PUNCT"_s, u"n2=</s>"_s, u"tp2p1=<s>+SUBJ"_s, u"w=i"_s},
         {u"w=!"_s}},
        {"the window reaches six words",
         u"a b c d e f g probe h i j k l m n"_s,
         7,
         {u"w=b"_s, u"w=m"_s, u"p2=f"_s},
         {u"w=a"_s, u"w=n"_s}},
        // Far into a text without end marks the word is no sentence start,
        // and nothing beyond six words either side counts.
        {"deep inside a long sentence",
         u"a "_s.repeated(500) + u"probe b c"_s + u" d"_s.repeated(500),
         500,
         {u"p1=a"_s, u"n2=c"_s, u"tp2=DET"_s, u"w=d"_s},
         {u"first"_s, u"cap"_s}},
        {"six words in at the sentence start", u"a b c d e f probe"_s, 6, {u"w=a"_s}, {u"first"_s}},
        {"the bag leaves out the word in any case", u"PROBE probe Probe"_s, 1, {u"p1=probe"_s}, {u"w=probe"_s}},
        {"the bag holds only words that begin with a letter",
         u"7 , probe é x"_s,
         2,
         {u"tp1=PUNCT"_s, u"tp2=NUM"_s, u"n1=é"_s, u"tn1=PUNCT"_s, u"w=x"_s},
         {u"w=7"_s, u"w=,"_s, u"w=é"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList sentence = _words(c.sentence);
        for (const QString &feature : c.present)
            EXPECT_EQ(_text(_probe(feature).pronounce(u"probe"_s, sentence, c.index, false).phones), kRecordVerb)
                << "missing " << feature.toStdString();
        for (const QString &feature : c.absent)
            EXPECT_EQ(_text(_probe(feature).pronounce(u"probe"_s, sentence, c.index, false).phones), kRecordNoun)
                << "unexpected " << feature.toStdString();
    }
}

TEST(Homographs, BagOfWordsCountsEachWordOnce)
{
    // w=the twice would reach the verb: -1.5 + 2 > 0.
    Homographs homographs = _probe(u"w=the"_s);
    // With the probe's own bias of -0.5 a single the would already give 0.5 and the verb. At -1.5
    // one leaves -0.5, the noun, and a second would give 0.5.
    homographs.words[u"probe"_s].model.bias = -1.5;
    // The last word differs from the first just by its capital, so the bag has to ignore case to
    // count them once.
    EXPECT_EQ(_pick(homographs, u"probe"_s, u"the probe the The"_s, 1), kRecordNoun);
}

// Where two tags could fit, the words show which wins: it's is BE rather than POS, and Paris is S
// rather than CAP. Short words escape the endings: fly, sing, bed and gas stay W, and so does b's
// beside Bob's. glass with its double s stays W as well. A change in the order of the checks in
// tag can shift these results.
TEST(Homographs, Tags)
{
    struct Case {
        QString word;
        QString tag;
    };
    const std::vector<Case> cases = {
        {u"<s>"_s, u"<s>"_s},    {u"</s>"_s, u"</s>"_s},  {u""_s, u"W"_s},           {u"42"_s, u"NUM"_s},
        {u","_s, u"PUNCT"_s},    {u"é"_s, u"PUNCT"_s},    {u"'ll"_s, u"PUNCT"_s},    {u"The"_s, u"DET"_s},
        {u"to"_s, u"TO"_s},      {u"THEIR"_s, u"POSS"_s}, {u"it's"_s, u"BE"_s},      {u"won't"_s, u"MODAL"_s},
        {u"never"_s, u"NEG"_s},  {u"John's"_s, u"POS"_s}, {u"Bob's"_s, u"POS"_s},    {u"b's"_s, u"W"_s},
        {u"quickly"_s, u"LY"_s}, {u"fly"_s, u"W"_s},      {u"running"_s, u"ING"_s},  {u"sing"_s, u"W"_s},
        {u"wanted"_s, u"ED"_s},  {u"bed"_s, u"W"_s},      {u"dogs"_s, u"S"_s},       {u"gas"_s, u"W"_s},
        {u"glass"_s, u"W"_s},    {u"Paris"_s, u"S"_s},    {u"London"_s, u"CAP"_s},   {u"cat"_s, u"W"_s},
        {u"Very"_s, u"ADV"_s},   {u"among"_s, u"PREP"_s}, {u"whether"_s, u"CONJ"_s}, {u"having"_s, u"HAVE"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Homographs::tag(c.word), c.tag) << c.word.toStdString();
}

TEST(Homographs, MissingFiles)
{
    Homographs withoutJson;
    EXPECT_EQ(_load(withoutJson, {{u"homograph_rules.tsv"_s, kRules}}), QString());
    EXPECT_TRUE(withoutJson.words.isEmpty());
    EXPECT_TRUE(withoutJson.rules.isEmpty()) << "no rules are read without the JSON file";

    Homographs withoutRules;
    EXPECT_EQ(_load(withoutRules, {{u"homographs.json"_s, kJson}}), QString());
    EXPECT_TRUE(withoutRules.rules.isEmpty());
    // With the rules loaded, next: the would give the verb; without them the score of -0.75 gives
    // the metal.
    EXPECT_EQ(_pick(withoutRules, u"lead"_s, u"they lead the way"_s, 1), kLeadMetal) << "the model decides";
}

TEST(Homographs, LoadAddsToWhatIsLoaded)
{
    Homographs homographs = _loaded();
    const QString more = uR"({"pooled": {"bias": 1, "weights": {}},
        "words": {"wind": {"senses": [{"id": "n", "role": "n", "phones": "w ˈɪ n d"}],
                           "model": {"kind": "noun-verb", "bias": 0, "weights": {}}}}})"_s;
    // The rule file is left out and the JSON has no plural_bases, so the seven rules of lead and
    // the two plural bases must survive from the first load while wind joins the four words.
    EXPECT_EQ(_load(homographs, {{u"homographs.json"_s, more}}, {u"homograph_rules.tsv"_s}), QString());
    EXPECT_EQ(homographs.words.size(), 5);
    EXPECT_EQ(homographs.rules.value(u"lead"_s).size(), 7);
    EXPECT_EQ(homographs.pluralBases.size(), 2);
}

// A refused file must name what is wrong, in some cases by a path such as pooled.weights.a, and
// must leave the words of the earlier load as they were.
TEST(Homographs, BadDataFailsTheLoad)
{
    const QString sense = uR"({"id": "n", "role": "n", "phones": "ˈæ"})"_s;
    // Wraps an entry as the word x beside a valid pooled part, so that the error can come from the
    // entry alone.
    const auto words = [&](const QString &entry) {
        return uR"({"pooled": {"bias": 0, "weights": {}}, "words": {"x": )"_s + entry + u"}}"_s;
    };
    const QString model = uR"("model": {"kind": "noun-verb", "bias": 0, "weights": {}})"_s;
    struct Case {
        const char *name;
        QString json;
        QString message; // part of the error
    };
    const std::vector<Case> cases = {
        {"malformed JSON", u"{\"pooled\": "_s, u"JSON"_s},
        {"not an object", u"[]"_s, u"JSON"_s},
        {"pooled missing", u"{\"words\": {}}"_s, u"pooled"_s},
        {"words missing", u"{\"pooled\": {\"bias\": 0, \"weights\": {}}}"_s, u"words"_s},
        {"pooled bias of the wrong type", u"{\"pooled\": {\"bias\": \"0\", \"weights\": {}}, \"words\": {}}"_s,
         u"pooled.bias"_s},
        {"weight of the wrong type", u"{\"pooled\": {\"bias\": 0, \"weights\": {\"a\": true}}, \"words\": {}}"_s,
         u"pooled.weights.a"_s},
        {"plural bases of the wrong type",
         u"{\"pooled\": {\"bias\": 0, \"weights\": {}}, \"words\": {}, \"plural_bases\": [1]}"_s, u"plural_bases"_s},
        {"a symbol outside the phone set",
         words(u"{\"senses\": [{\"id\": \"n\", \"role\": \"n\", \"phones\": "
               u"\"g\"}], "_s +
               model + u"}"_s),
         u"g 不在音素表内"_s},
        {"a sense without phones", words(u"{\"senses\": [{\"id\": \"n\", \"role\": \"n\"}], "_s + model + u"}"_s),
         u"phones"_s},
        {"no senses", words(u"{\"senses\": [], "_s + model + u"}"_s), u"words.x"_s},
        {"no model", words(u"{\"senses\": ["_s + sense + u"]}"_s), u"model"_s},
        {"per-sense biases not a list",
         words(u"{\"senses\": ["_s + sense + u"], \"model\": {\"kind\": \"s\", \"bias\": 0, \"weights\": []}}"_s),
         u"bias"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from loaded data, because in an empty object a half-applied file would be the
        // only thing to see and lost or overwritten words would go unnoticed.
        Homographs homographs = _loaded();
        const Homographs before = homographs;
        const QString message = _load(homographs, {{u"homographs.json"_s, c.json}}, {u"homograph_rules.tsv"_s});
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(homographs.words, before.words) << "a refused file changes nothing";
    }
}

} // namespace
