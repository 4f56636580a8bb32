/*
 * Picks one of several pronunciations of a written word by looking at the words around it. load()
 * fills the entries, rules and weights and has to run before pronounce(), which only reads them.
 * pronounce() finds the entry under the word itself or under the word without its last character,
 * and _choose() then cuts a slice of the sentence that both the rules and the features work on.
 * Word classes from tag() feed the "aux" and "before" conditions as well as the features, so a
 * change to a class shifts both.
 */
#include "app/engine/g2p/homographs.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/engine/g2p/data_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

// The choice runs on the word's sentence (cut out of the whole text at ".",
// "?" and "!"): the word's rules in file order, then its model's scores over
// features of the neighbouring words.

namespace {

constexpr int kWindow = Homographs::kWindow;
// "aux" and "before" look at most this many words back.
constexpr int kLeftReach = 5;
// _left() reads from the slice, not from the full text. With a longer reach than the window it
// would run off the slice in mid-sentence and report "<s>" there.
static_assert(kLeftReach <= kWindow, "the sentence slice holds kWindow words before the homograph");

// ---- loading ---------------------------------------------------------------

[[noreturn]] void _fail(const QString &path, const QString &zh, const QString &en)
{
    throw AppError(path + u": "_s + trPair(zh, en));
}

QString _name(const std::string &key)
{
    return QString::fromStdString(key);
}

// A required member of object, checked for its type. where is the dotted path of object and is
// used for messages: "pooled" and "bias" give "pooled.bias". The reference points into the parsed
// document, so it is valid as long as the root value is.
const Json &_member(const Json &object, const char *key, Json::value_t type, const QString &path, const QString &where)
{
    const QString name = where.isEmpty() ? _name(key) : where + u'.' + _name(key);
    const auto it = object.find(key);
    if (it == object.end())
        _fail(path, u"缺少 "_s + name, u"missing "_s + name);
    // number_float stands for any number here: the parser stores 1 as an integer and 1.5 as a
    // float, and an exact comparison would refuse a bias written as 1.
    const bool ok = type == Json::value_t::number_float ? it->is_number() : it->type() == type;
    if (!ok)
        _fail(path, name + u" 类型错误"_s, name + u" has the wrong type"_s);
    return *it;
}

// _member() checks a container but not what it holds, so array elements and weight values get
// their own type check here.
double _number(const Json &value, const QString &path, const QString &where)
{
    if (!value.is_number())
        _fail(path, where + u" 不是数字"_s, where + u" is not a number"_s);
    return value.get<double>();
}

QString _string(const Json &value, const QString &path, const QString &where)
{
    if (!value.is_string())
        _fail(path, where + u" 不是文本"_s, where + u" is not text"_s);
    return QString::fromStdString(value.get<std::string>());
}

// A feature may be left out of the object: _scores() reads a missing weight as 0.
QHash<QString, double> _weights(const Json &object, const QString &path, const QString &where)
{
    if (!object.is_object())
        _fail(path, where + u" 类型错误"_s, where + u" has the wrong type"_s);
    QHash<QString, double> weights;
    for (const auto &[feature, value] : object.items())
        weights.insert(_name(feature), _number(value, path, where + u'.' + _name(feature)));
    return weights;
}

Sense _sense(const Json &object, const QString &path, const QString &where)
{
    if (!object.is_object())
        _fail(path, where + u" 类型错误"_s, where + u" has the wrong type"_s);
    Sense sense;
    sense.id = _string(_member(object, "id", Json::value_t::string, path, where), path, where);
    sense.role = _string(_member(object, "role", Json::value_t::string, path, where), path, where);
    const QString phones = _string(_member(object, "phones", Json::value_t::string, path, where), path, where);
    // Phones are parsed during the load, so a bad string stops it there and pronounce() never has
    // to deal with one.
    Result<PhoneList> parsed = parsePhones(phones);
    if (!parsed)
        throw AppError(path + u": "_s + parsed.error().message);
    sense.phones = std::move(parsed).value();
    return sense;
}

HomoModel _model(const Json &object, const QString &path, const QString &where)
{
    HomoModel model;
    const QString kind = _string(_member(object, "kind", Json::value_t::string, path, where), path, where);
    // The kind decides the shape of the other members. "noun-verb" has one bias and one weight
    // object, whose score is turned into a value for each sense by its role. Any other kind has
    // arrays, where position i belongs to sense i of the entry, so the order of the senses in the
    // file matters.
    model.isNounVerb = kind == u"noun-verb";
    if (model.isNounVerb) {
        model.bias = _number(_member(object, "bias", Json::value_t::number_float, path, where), path, where);
        model.weights =
            _weights(_member(object, "weights", Json::value_t::object, path, where), path, where + u".weights"_s);
        return model;
    }
    for (const Json &bias : _member(object, "bias", Json::value_t::array, path, where))
        model.biases.append(_number(bias, path, where + u".bias"_s));
    for (const Json &weights : _member(object, "weights", Json::value_t::array, path, where))
        model.weightsPerSense.append(_weights(weights, path, where + u".weights"_s));
    return model;
}

HomographEntry _entry(const Json &object, const QString &path, const QString &where)
{
    if (!object.is_object())
        _fail(path, where + u" 类型错误"_s, where + u" has the wrong type"_s);
    HomographEntry entry;
    for (const Json &sense : _member(object, "senses", Json::value_t::array, path, where))
        entry.senses.append(_sense(sense, path, where + u".senses"_s));
    // _choose() falls back on the first sense and starts its search for the best score at index 0,
    // so an entry needs at least one.
    if (entry.senses.isEmpty())
        _fail(path, where + u" 没有读音"_s, where + u" has no senses"_s);
    entry.model = _model(_member(object, "model", Json::value_t::object, path, where), path, where + u".model"_s);
    return entry;
}

// Runs of trim-set white space separate the values of a condition.
QSet<QString> _values(const QString &text)
{
    QSet<QString> values;
    qsizetype start = -1;
    // The loop runs one step past the text, and that step counts as white space, so it closes the
    // last value. For "a an" the value "a" ends at i = 1, and "an" starts at 2 and ends at i = 4.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || isTrimSpace(text.at(i));
        if (space && start >= 0) {
            values.insert(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return values;
}

// ---- the word's sentence and its features ------------------------------------

bool _endsSentence(const QString &word)
{
    return word == u"." || word == u"?" || word == u"!";
}

struct Slice {
    QStringList words;
    int pos = 0;
};

// The part of the sentence around index that rules and features can see: at
// most kWindow words either side, cut after the last end mark before it and
// after the first end mark at or after it. No rule or feature looks further,
// and whether the word opens its sentence shows within the window, so a long
// text without end marks costs the same per homograph as a short sentence.
Slice _sentenceOf(const QStringList &sentence, int index, const QString &word)
{
    // An index outside the sentence leaves the word without neighbours: it stands at position 0,
    // so "first" holds.
    if (index < 0 || index >= sentence.size())
        return Slice{{word}, 0};
    int start = index;
    while (start > 0 && index - start < kWindow && !_endsSentence(sentence.at(start - 1)))
        --start;
    int end = index;
    // end is inclusive and stops on the end mark itself, so the mark stays visible as a following
    // token. For "He left . They read it ." and index 4, start stops at 3 because "." precedes it,
    // and end reaches 6. The slice is "They read it ." with the word at 4 - 3 = 1.
    while (end < sentence.size() - 1 && end - index < kWindow && !_endsSentence(sentence.at(end)))
        ++end;
    return Slice{sentence.mid(start, end - start + 1), index - start};
}

bool _beginsWithAsciiLetter(const QString &word)
{
    if (word.isEmpty())
        return false;
    const QChar c = word.front();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool _beginsWithCapital(const QString &word)
{
    return !word.isEmpty() && word.front() >= u'A' && word.front() <= u'Z';
}

const QHash<QString, QString> &_classOf()
{
    // Built on the first call and shared afterwards. insert() replaces, so a word put into two
    // lists would take the class of the later one.
    static const QHash<QString, QString> table = [] {
        const std::pair<const char16_t *, const char16_t *> classes[] = {
            {u"TO", u"to"},
            {u"DET", u"the a an this that these those every each no some any another such what which whose"},
            {u"POSS", u"my your his her its our their"},
            {u"SUBJ", u"i you he she it we they who"},
            {u"OBJ", u"me him us them"},
            {u"MODAL", u"will would shall should can could may might must 'll 'd won't can't cannot couldn't "
                       u"shouldn't wouldn't let's please"},
            {u"DO", u"do does did don't doesn't didn't"},
            {u"BE", u"am is are was were be been being isn't aren't wasn't weren't i'm you're we're they're "
                    u"he's she's it's that's there's"},
            {u"HAVE", u"have has had having haven't hasn't hadn't i've you've we've they've"},
            {u"NEG", u"not never"},
            {u"PREP", u"of in on at by for from with into onto over under about after before between through "
                      u"during without within against among around across behind beside near upon toward "
                      u"towards as than like"},
            {u"CONJ", u"and or but nor so yet if because although though while when where unless until since "
                      u"whether"},
            {u"ADV", u"very too quite rather more most less least also just only even still always often "
                     u"sometimes usually again now then here there soon already almost"},
        };
        QHash<QString, QString> table;
        for (const auto &[name, words] : classes) {
            for (const QString &word : QString::fromUtf16(words).split(u' '))
                table.insert(word, QString::fromUtf16(name));
        }
        return table;
    }();
    return table;
}

// The nearest word before pos whose tag is not in skip, in lower case, with
// contracted "'ll" and "'ve" spelled out.
QString _left(const Slice &slice, const QSet<QString> &skip)
{
    // Skipped words use up the reach too. In "she will not often read" the search from "read"
    // passes "often" (ADV) and "not" (NEG) and returns "will". Punctuation is in neither caller's
    // skip set, so a comma ends the search and is returned itself.
    for (int i = slice.pos - 1; i >= 0 && i >= slice.pos - kLeftReach; --i) {
        const QString &word = slice.words.at(i);
        if (skip.contains(Homographs::tag(word)))
            continue;
        if (word.endsWith(u"'ll", Qt::CaseInsensitive))
            return u"will"_s;
        if (word.endsWith(u"'ve", Qt::CaseInsensitive))
            return u"have"_s;
        return word.toLower();
    }
    // Also the answer when all words within reach were skipped, not just at the start of the
    // sentence. A rule can list "<s>" as a value to match this.
    return u"<s>"_s;
}

bool _holds(const QString &name, const QSet<QString> &values, const Slice &slice, bool joined)
{
    const int pos = slice.pos;
    if (name == u"first")
        return pos == 0;
    if (name == u"joined")
        return joined && pos > 0 && values.contains(slice.words.at(pos - 1).toLower());
    if (name == u"aux") {
        // Passing over subjects, objects and determiners lets a question find its auxiliary: in
        // "did you read", "aux" sees "did" from "read", while "before" stops at "you".
        static const QSet<QString> skip = {u"ADV"_s, u"NEG"_s, u"LY"_s, u"SUBJ"_s, u"OBJ"_s, u"DET"_s, u"POSS"_s};
        return values.contains(_left(slice, skip));
    }
    if (name == u"before") {
        static const QSet<QString> skip = {u"ADV"_s, u"NEG"_s, u"LY"_s};
        return values.contains(_left(slice, skip));
    }
    if (name == u"next") {
        const QString next = pos + 1 < slice.words.size() ? slice.words.at(pos + 1).toLower() : u"</s>"_s;
        return values.contains(next);
    }
    // Any other condition name searches the whole window for one of the values. The window
    // includes the word itself.
    const int from = std::max(0, pos - kWindow);
    const int to = std::min(int(slice.words.size()) - 1, pos + kWindow);
    for (int i = from; i <= to; ++i) {
        if (values.contains(slice.words.at(i).toLower()))
            return true;
    }
    return false;
}

// The model's features of the word at pos, in a fixed order.
QStringList _features(const Slice &slice)
{
    const int pos = slice.pos;
    const auto at = [&](int offset) {
        const int i = pos + offset;
        if (i < 0)
            return u"<s>"_s;
        if (i >= slice.words.size())
            return u"</s>"_s;
        return slice.words.at(i);
    };
    const QString p1 = at(-1), p2 = at(-2), n1 = at(1), n2 = at(2);
    const QString tp1 = Homographs::tag(p1), tp2 = Homographs::tag(p2);
    const QString tn1 = Homographs::tag(n1), tn2 = Homographs::tag(n2);

    QStringList features = {
        u"tp1="_s + tp1,
        u"tp2="_s + tp2,
        u"tn1="_s + tn1,
        u"tn2="_s + tn2,
        u"tp2p1="_s + tp2 + u'+' + tp1,
        u"tp1n1="_s + tp1 + u'+' + tn1,
        u"tn1n2="_s + tn1 + u'+' + tn2,
    };
    // "cap" is left out at position 0, where a capital comes with the start of the sentence and
    // tells nothing about the word.
    if (pos == 0)
        features.append(u"first"_s);
    else if (_beginsWithCapital(slice.words.at(pos)))
        features.append(u"cap"_s);
    // Lower-casing has to wait until after the tags are taken, because tag() needs the capital for
    // "CAP".
    features.append(u"p1="_s + p1.toLower());
    features.append(u"p2="_s + p2.toLower());
    features.append(u"n1="_s + n1.toLower());
    features.append(u"n2="_s + n2.toLower());

    const QString self = slice.words.at(pos).toLower();
    QStringList bag;
    const int from = std::max(0, pos - kWindow);
    const int to = std::min(int(slice.words.size()) - 1, pos + kWindow);
    for (int i = from; i <= to; ++i) {
        const QString &word = slice.words.at(i);
        if (!_beginsWithAsciiLetter(word))
            continue;
        const QString lower = word.toLower();
        // A repeated word enters once, so its weight is not added twice. The homograph itself
        // stays out, in whatever case it is written.
        if (lower != self && !bag.contains(lower))
            bag.append(lower);
    }
    // Sorting makes the list, and the rounding of the sum over it, independent of the order of the
    // words in the sentence.
    std::sort(bag.begin(), bag.end());
    for (const QString &word : std::as_const(bag))
        features.append(u"w="_s + word);
    return features;
}

// The tag and position features, which the pooled noun-verb model reads.
bool _isShared(const QString &feature)
{
    // The test for "t" relies on the names in _features(): the tag features start with it, the
    // word features with "p", "n" or "w". A new word feature starting with "t" would be looked up
    // in the pooled weights too.
    return feature.startsWith(u't') || feature == u"first" || feature == u"cap";
}

} // namespace

void Homographs::load(const QString &folder)
{
    const QString jsonPath = folder + u"/homographs.json"_s;
    const std::optional<QString> text = readDataFile(jsonPath);
    // Without the JSON file the rule table is not read either, as rules choose among senses that
    // come from that file.
    if (!text)
        return;

    // The last argument turns exceptions off: a syntax error yields a discarded value, which the
    // next test turns into an AppError.
    const Json root = Json::parse(text->toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        _fail(jsonPath, u"不是有效的 JSON 对象"_s, u"not a valid JSON object"_s);

    // Everything is read before anything is kept, so a bad file changes nothing.
    const Json &pooled = _member(root, "pooled", Json::value_t::object, jsonPath, {});
    const double bias = _number(_member(pooled, "bias", Json::value_t::number_float, jsonPath, u"pooled"_s), jsonPath,
                                u"pooled.bias"_s);
    const QHash<QString, double> weights = _weights(
        _member(pooled, "weights", Json::value_t::object, jsonPath, u"pooled"_s), jsonPath, u"pooled.weights"_s);
    QSet<QString> bases;
    // This list is optional, unlike "pooled" and "words", whose absence ends the load.
    if (root.contains("plural_bases")) {
        for (const Json &base : _member(root, "plural_bases", Json::value_t::array, jsonPath, {}))
            bases.insert(_string(base, jsonPath, u"plural_bases"_s));
    }
    QHash<QString, HomographEntry> entries;
    for (const auto &[word, entry] : _member(root, "words", Json::value_t::object, jsonPath, {}).items())
        entries.insert(_name(word), _entry(entry, jsonPath, u"words."_s + _name(word)));

    QHash<QString, QList<Rule>> newRules;
    if (const std::optional<QString> tsv = readDataFile(folder + u"/homograph_rules.tsv"_s)) {
        for (const QString &rawLine : splitLines(*tsv)) {
            const QString line = trimText(rawLine);
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList cells = line.split(u'\t');
            if (cells.size() < 6)
                continue;
            Rule rule;
            rule.sense = trimText(cells.at(1));
            // Conditions are separated by ";" and each is a name with optional values after the
            // first ":". "before:to will;first" becomes before with {to, will} and first with no
            // values. An empty cell gives a rule without conditions, which holds in every
            // sentence.
            for (const QString &part : cells.at(2).split(u';')) {
                if (trimText(part).isEmpty())
                    continue;
                const qsizetype colon = part.indexOf(u':');
                if (colon < 0)
                    rule.conditions.append({trimText(part), {}});
                else
                    rule.conditions.append({trimText(part.left(colon)), _values(part.mid(colon + 1))});
            }
            // Appending keeps the file order, which decides between rules: the first one that
            // holds wins.
            newRules[trimText(cells.at(0))].append(rule);
        }
    }

    // Nothing below can fail on bad data. On a second load the bias is replaced and equal keys are
    // overwritten, but rules are added behind those already held, so the earlier ones keep
    // precedence.
    pooledBias = bias;
    pooledWeights.insert(weights);
    pluralBases.unite(bases);
    words.insert(entries);
    for (auto it = newRules.cbegin(); it != newRules.cend(); ++it)
        rules[it.key()].append(it.value());
}

HomographReading Homographs::pronounce(const QString &word, const QStringList &sentence, int index, bool joined) const
{
    // A word with its own entry is looked up as it stands, before a shorter base is tried.
    if (const auto it = words.constFind(word); it != words.cend()) {
        if (it->senses.isEmpty())
            return {};
        return {_choose(*it, word, sentence, index, joined).phones, false};
    }
    if (word.isEmpty())
        return {};
    // The last character is dropped whatever it is. A reading found this way carries true as its
    // second value, since the phones are those of the base and do not cover the dropped ending.
    const QString base = word.chopped(1);
    const auto it = words.constFind(base);
    if (it == words.cend() || it->senses.isEmpty())
        return {};

    const QList<Sense> &senses = it->senses;
    const auto firstWithRole = [&](const QString &role) {
        return std::find_if(senses.cbegin(), senses.cend(), [&](const Sense &s) { return s.role == role; });
    };
    const auto noun = firstWithRole(u"n"_s);
    if (noun != senses.cend() && noun->id == u"adj") {
        // An adjective takes no plural "s": the form is the verb's.
        const auto verb = firstWithRole(u"v"_s);
        if (verb == senses.cend())
            return {};
        return {verb->phones, true};
    }
    // The base is passed on because rules are stored under it, while index still points at the
    // inflected form in the sentence.
    return {_choose(*it, base, sentence, index, joined).phones, true};
}

QString Homographs::tag(const QString &word)
{
    // The two boundary marks are kept as their own tags. Without this test their "<" would make
    // them PUNCT.
    if (word == u"<s>" || word == u"</s>")
        return word;
    if (word.isEmpty())
        return u"W"_s;
    const QChar first = word.front();
    if (!_beginsWithAsciiLetter(word))
        return first >= u'0' && first <= u'9' ? u"NUM"_s : u"PUNCT"_s;
    const QString lower = word.toLower();
    // Listed words are looked up before the endings are tried, so "during" is PREP and not ING.
    if (const auto it = _classOf().constFind(lower); it != _classOf().cend())
        return *it;
    const std::pair<QStringView, const char16_t *> suffixes[] = {
        {u"'s", u"POS"}, {u"ly", u"LY"}, {u"ing", u"ING"}, {u"ed", u"ED"}};
    for (const auto &[suffix, name] : suffixes) {
        // At least two characters must stand before the ending: "asked" is ED (5 >= 4), but "red"
        // is not (3 < 4).
        if (lower.size() >= suffix.size() + 2 && lower.endsWith(suffix))
            return QString::fromUtf16(name);
    }
    // This comes before the test for a capital, so "Paris" is S and not CAP. "bus" is too short
    // and "glass" ends in "ss", so both become W.
    if (lower.endsWith(u's') && !lower.endsWith(u"ss") && lower.size() > 3)
        return u"S"_s;
    return first >= u'A' && first <= u'Z' ? u"CAP"_s : u"W"_s;
}

// The returned reference points into entry, so it must be used or copied before words changes. The
// entry must have at least one sense.
const Sense &Homographs::_choose(const HomographEntry &entry, const QString &word, const QStringList &sentence,
                                 int index, bool joined) const
{
    const Slice slice = _sentenceOf(sentence, index, word);
    for (const Rule &rule : rules.value(word)) {
        // all_of is true for an empty list, so a rule without conditions ends the search: later
        // rules and the model are then not consulted.
        const bool holds = std::all_of(rule.conditions.cbegin(), rule.conditions.cend(), [&](const auto &condition) {
            return _holds(condition.first, condition.second, slice, joined);
        });
        if (!holds)
            continue;
        for (const Sense &sense : entry.senses) {
            if (sense.id == rule.sense)
                return sense;
        }
        // A rule that holds settles the choice even when its sense id is not in the entry. The
        // first sense is taken and the model is not asked.
        return entry.senses.first();
    }

    const QList<double> scores = _scores(entry, _features(slice));
    qsizetype best = 0;
    for (qsizetype i = 1; i < scores.size(); ++i) {
        // The strict comparison keeps the earlier sense on a tie, so the order of the senses in
        // the file is the default preference.
        if (scores.at(i) > scores.at(best))
            best = i;
    }
    return entry.senses.at(best);
}

// Returns one score per sense, in the order of entry.senses, which lets _choose() use the position
// of the best score as the index of the sense.
QList<double> Homographs::_scores(const HomographEntry &entry, const QStringList &features) const
{
    const HomoModel &model = entry.model;
    QList<double> scores;
    scores.reserve(entry.senses.size());
    if (model.isNounVerb) {
        // v measures how far the context favours the verb. With a pooled bias of 0.2, a model bias
        // of -0.5 and one tag feature weighing 0.6 pooled and 0.1 in the word's own model, v is
        // 0.4: a verb sense scores 0.4 and any other -0.4, so the verb wins.
        double v = pooledBias + model.bias;
        for (const QString &feature : features) {
            // Tag and position features count twice, once with the pooled weight and once with the
            // word's own. Features that name a word get the word's own weight alone.
            if (_isShared(feature))
                v += pooledWeights.value(feature);
            v += model.weights.value(feature);
        }
        for (const Sense &sense : entry.senses)
            scores.append(sense.role == u"v" ? v : -v);
        return scores;
    }
    for (qsizetype i = 0; i < entry.senses.size(); ++i) {
        // value() gives 0 past the end of the list, whereas at() below needs the size check. A
        // sense without a bias or weights thus still gets a score.
        double score = model.biases.value(i);
        if (i < model.weightsPerSense.size()) {
            for (const QString &feature : features)
                score += model.weightsPerSense.at(i).value(feature);
        }
        scores.append(score);
    }
    return scores;
}
