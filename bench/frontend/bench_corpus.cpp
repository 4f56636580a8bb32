/*
 * Builds the benchmark's input from one built-in list of everyday words. The list is split and
 * stripped of duplicates once, then serves both generators: one turns each word into a lexicon
 * line through letter rules and tops the table up with pseudo-words, the other strings words and
 * numbers together into paragraphs. Both draw from a small random generator held in a local
 * variable, so a call neither depends on earlier calls nor disturbs later ones. The order of the
 * list matters, because the text draws early entries more often.
 */
#include "bench/frontend/bench_corpus.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace BenchCorpus {

namespace {

// Small, fast and the same everywhere: xorshift32.
class Random {
public:
    // A zero seed is replaced by 1, because a state of zero would stay zero through every shift
    // and xor. Seeds 0 and 1 therefore give the same sequence.
    explicit Random(quint32 seed)
        : m_state(seed ? seed : 1)
    {
    }

    quint32 next()
    {
        // These three distances, in this order, take the state through all 2^32 - 1 non-zero
        // values before it repeats. From state 1 they give 8193, then 8193 again (the shift by 17
        // leaves nothing), then 270369.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    // 0 <= value < bound.
    int below(int bound) { return int(next() % quint32(bound)); }

    // True with the given chance in percent.
    bool percent(int chance) { return below(100) < chance; }

    // An index that favours the start of a list, as word frequencies do.
    int skewed(int bound)
    {
        const double r = double(next()) / 4294967296.0;
        // Squaring pulls the value towards 0: with a bound of 1000, r = 0.5 gives index 250, so
        // half of the draws fall in the first quarter of the list. The bound must be at least 1,
        // because 0 would give -1.
        return std::min(bound - 1, int(r * r * bound));
    }

private:
    quint32 m_state;
};

// Ordered roughly from frequent to rare: the text generator picks early
// entries more often.
constexpr const char16_t *kWords =
    u"the of and to a in is it you that he was for on are with as his they be at one have this "
    u"from or had by hot word but what some we can out other were all there when up use your how "
    u"said an each she which do their time if will way about many then them write would like so "
    u"these her long make thing see him two has look more day could go come did number sound no "
    u"most people my over know water than call first who may down side been now find any new work "
    u"part take get place made live where after back little only round man year came show every "
    u"good me give our under name very through just form sentence great think say help low line "
    u"differ turn cause much mean before move right boy old too same tell does set three want air "
    u"well also play small end put home read hand port large spell add even land here must big "
    u"high such follow act why ask men change went light kind off need house picture try us again "
    u"animal point mother world near build self earth father head stand own page should country "
    u"found answer school grow study still learn plant cover food sun four between state keep eye "
    u"never last let thought city tree cross farm hard start might story saw far sea draw left late "
    u"run while press close night real life few north open seem together next white children begin "
    u"got walk example ease paper group always music those both mark often letter until mile river "
    u"car feet care second book carry took science eat room friend began idea fish mountain stop "
    u"once base hear horse cut sure watch color face wood main enough plain girl usual young ready "
    u"above ever red list though feel talk bird soon body dog family direct pose leave song measure "
    u"door product black short numeral class wind question happen complete ship area half rock order "
    u"fire south problem piece told knew pass since top whole king space heard best hour better true "
    u"during hundred five remember step early hold west ground interest reach fast verb sing listen "
    u"six table travel less morning ten simple several vowel toward war lay against pattern slow "
    u"center love person money serve appear road map rain rule govern pull cold notice voice unit "
    u"power town fine certain fly fall lead cry dark machine note wait plan figure star box noun "
    u"field rest correct able pound done beauty drive stood contain front teach week final gave "
    u"green quick develop ocean warm free minute strong special mind behind clear tail produce fact "
    u"street inch multiply nothing course stay wheel full force blue object decide surface deep moon "
    u"island foot system busy test record boat common gold possible plane stead dry wonder laugh "
    u"thousand ago ran check game shape equate miss brought heat snow tire bring yes distant fill "
    u"east paint language among grand ball yet wave drop heart present heavy dance engine position "
    u"arm wide sail material size vary settle speak weight general ice matter circle pair include "
    u"divide syllable felt perhaps pick sudden count square reason length represent art subject "
    u"region energy hunt probable bed brother egg ride cell believe fraction forest sit race window "
    u"store summer train sleep prove lone exercise wall catch mount wish sky board joy winter sat "
    u"written wild instrument kept glass grass cow job edge sign visit past soft fun bright gas "
    u"weather month million bear finish happy hope flower clothe strange gone jump baby eight "
    u"village meet root buy raise solve metal whether push seven paragraph third shall held hair "
    u"describe cook floor either result burn hill safe cat century consider type law bit coast copy "
    u"phrase silent tall sand soil roll temperature finger industry value fight lie beat excite "
    u"natural view sense ear else quite broke case middle kill son lake moment scale loud spring "
    u"observe child straight consonant nation dictionary milk speed method organ pay age section "
    u"dress cloud surprise quiet stone tiny climb cool design poor lot experiment bottom key iron "
    u"single stick flat twenty skin smile crease hole trade melody trip office receive row mouth "
    u"exact symbol die least trouble shout except wrote seed tone join suggest clean break lady yard "
    u"rise bad blow oil blood touch grew cent mix team wire cost lost brown wear garden equal sent "
    u"choose fell fit flow fair bank collect save control decimal gentle woman captain practice "
    u"separate difficult doctor please protect noon whose locate ring character insect caught "
    u"period indicate radio spoke atom human history effect electric expect crop modern element "
    u"hit student corner party supply bone rail imagine provide agree thus capital chair danger "
    u"fruit rich thick soldier process operate guess necessary sharp wing create neighbor wash bat "
    u"rather crowd corn compare poem string bell depend meat rub tube famous dollar stream fear "
    u"sight thin triangle planet hurry chief colony clock mine tie enter major fresh search send "
    u"yellow gun allow print dead spot desert suit current lift rose continue block chart hat sell "
    u"success company subtract event particular deal swim term opposite wife shoe shoulder spread "
    u"arrange camp invent cotton born determine quart nine truck noise level chance gather shop "
    u"stretch throw shine property column molecule select wrong gray repeat require broad prepare "
    u"salt nose plural anger claim continent oxygen sugar death pretty skill women season solution "
    u"magnet silver thank branch match suffix especially fig afraid huge sister steel discuss "
    u"forward similar guide experience score apple bought led pitch coat mass card band rope slip "
    u"win dream evening condition feed tool total basic smell valley nor double seat arrive master "
    u"track parent shore division sheet substance favor connect post spend chord fat glad original "
    u"share station dad bread charge proper bar offer segment slave duck instant market degree "
    u"populate chick dear enemy reply drink occur support speech nature range steam motion path "
    u"liquid log meant quotient teeth shell neck";

// Number words, so that the words normalisation writes for numbers are found.
constexpr const char16_t *kNumberWords =
    u"zero oh one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
    u"fifteen sixteen seventeen eighteen nineteen twenty thirty forty fifty sixty seventy eighty "
    u"ninety hundred thousand million billion first second third fourth fifth sixth seventh "
    u"eighth ninth tenth point percent dollars dollar cents cent minus";

QStringList _split(const char16_t *words)
{
    return QString::fromUtf16(words).split(u' ', Qt::SkipEmptyParts);
}

// Made-up pronunciation by spelling: good enough for timing, not for speech.
QString _pronounce(const QString &word)
{
    // The first rule that fits wins, so a letter group must stand before the single letter it
    // starts with. In "match" the group tch gives one sound; with t tried first it would give a t
    // and then the sound of ch. The single letters cover a to z in lower case, so a lower-case
    // English word has no letter without a rule.
    static const QList<std::pair<QString, QString>> rules = {
        {u"tch"_s, u"t\u0283"_s},
        {u"th"_s, u"\u03B8"_s},
        {u"sh"_s, u"\u0283"_s},
        {u"ch"_s, u"t\u0283"_s},
        {u"ng"_s, u"\u014B"_s},
        {u"ph"_s, u"f"_s},
        {u"ck"_s, u"k"_s},
        {u"ee"_s, u"i\u02D0"_s},
        {u"ea"_s, u"i\u02D0"_s},
        {u"oo"_s, u"u\u02D0"_s},
        {u"ai"_s, u"e\u026A"_s},
        {u"ay"_s, u"e\u026A"_s},
        {u"ou"_s, u"a\u028A"_s},
        {u"ow"_s, u"a\u028A"_s},
        {u"oa"_s, u"o\u028A"_s},
        {u"oi"_s, u"\u0254\u026A"_s},
        {u"ar"_s, u"\u0251\u02D0\u0279"_s},
        {u"or"_s, u"\u0254\u02D0\u0279"_s},
        {u"er"_s, u"\u025A"_s},
        {u"a"_s, u"\u00E6"_s},
        {u"e"_s, u"\u025B"_s},
        {u"i"_s, u"\u026A"_s},
        {u"o"_s, u"\u0251\u02D0"_s},
        {u"u"_s, u"\u028C"_s},
        {u"y"_s, u"i"_s},
        {u"b"_s, u"b"_s},
        {u"c"_s, u"k"_s},
        {u"d"_s, u"d"_s},
        {u"f"_s, u"f"_s},
        {u"g"_s, u"\u0261"_s},
        {u"h"_s, u"h"_s},
        {u"j"_s, u"d\u0292"_s},
        {u"k"_s, u"k"_s},
        {u"l"_s, u"l"_s},
        {u"m"_s, u"m"_s},
        {u"n"_s, u"n"_s},
        {u"p"_s, u"p"_s},
        {u"q"_s, u"k"_s},
        {u"r"_s, u"\u0279"_s},
        {u"s"_s, u"s"_s},
        {u"t"_s, u"t"_s},
        {u"v"_s, u"v"_s},
        {u"w"_s, u"w"_s},
        {u"x"_s, u"k s"_s},
        {u"z"_s, u"z"_s},
    };
    // Holds the right-hand sides of the rules that can carry stress, compared as whole strings. A
    // vowel rule added above needs its symbols here too, or the stress mark passes over it to a
    // later vowel or to the added schwa. The symbol for y is listed, so "try" is stressed on its
    // last sound.
    static const QSet<QString> vowels = {
        u"i\u02D0"_s,
        u"u\u02D0"_s,
        u"e\u026A"_s,
        u"a\u028A"_s,
        u"o\u028A"_s,
        u"\u0254\u026A"_s,
        u"\u0251\u02D0\u0279"_s,
        u"\u0254\u02D0\u0279"_s,
        u"\u025A"_s,
        u"\u00E6"_s,
        u"\u025B"_s,
        u"\u026A"_s,
        u"\u0251\u02D0"_s,
        u"\u028C"_s,
        u"i"_s,
    };

    // A final silent e after a consonant is not read.
    QString spelling = word;
    // The length check keeps the vowel of words such as "be", and the letter check keeps "see"
    // whole. "make" becomes "mak", and "the" becomes "th", which leaves it with no vowel at all.
    if (spelling.size() > 2 && spelling.endsWith(u'e') &&
        !QStringLiteral("aeiou").contains(spelling.at(spelling.size() - 2)))
        spelling.chop(1);

    QStringList phones;
    // Set once the word has its stress mark, so only the first vowel gets one: "paper" becomes p
    // ˈæ p ɚ.
    bool stressed = false;
    qsizetype i = 0;
    while (i < spelling.size()) {
        bool matched = false;
        for (const auto &[letters, symbols] : rules) {
            if (!QStringView(spelling).sliced(i).startsWith(letters))
                continue;
            QString piece = symbols;
            if (vowels.contains(symbols) && !stressed) {
                piece = u"\u02C8"_s + symbols;
                stressed = true;
            }
            phones.append(piece);
            i += letters.size();
            matched = true;
            break;
        }
        if (!matched)
            ++i;
    }
    // A word without a vowel gets a stressed schwa, so each result has exactly one stress mark and
    // is never empty: "the" comes out as θ ˈə.
    if (!stressed)
        phones.append(u"\u02C8\u0259"_s);
    return phones.join(u' ');
}

} // namespace

const QStringList &commonWords()
{
    static const QStringList words = [] {
        QStringList list;
        QSet<QString> seen;
        for (const QString &word : _split(kWords)) {
            // Only the first of several equal words stays, at its early place, which keeps the
            // order from frequent to rare. lexiconFile measures its own set of distinct words
            // against the size of this list, so a duplicate here would shift its count.
            if (!seen.contains(word)) {
                seen.insert(word);
                list.append(word);
            }
        }
        return list;
    }();
    return words;
}

QString lexiconFile(int fillerWords)
{
    QString file;
    QSet<QString> written;
    // Later duplicates are dropped silently, so the loops below need no check of their own; "one",
    // for instance, is already there when the number words come.
    const auto add = [&](const QString &word) {
        if (written.contains(word))
            return;
        written.insert(word);
        file += word + u'\t' + _pronounce(word) + u'\n';
    };
    for (const QString &word : commonWords())
        add(word);
    for (const QString &word : _split(kNumberWords))
        add(word);

    // Filler: pronounceable pseudo-words of two to four syllables.
    static const QStringList onsets = {u"b"_s,  u"d"_s,  u"f"_s,  u"g"_s,  u"k"_s,  u"l"_s, u"m"_s,
                                       u"n"_s,  u"p"_s,  u"r"_s,  u"s"_s,  u"t"_s,  u"v"_s, u"z"_s,
                                       u"br"_s, u"st"_s, u"pl"_s, u"tr"_s, u"sh"_s, u"ch"_s};
    static const QStringList nuclei = {u"a"_s, u"e"_s, u"i"_s, u"o"_s, u"u"_s, u"ee"_s, u"oa"_s, u"ai"_s};
    Random random(7);
    // The goal is a count of distinct words, not of attempts, so a pseudo-word drawn twice just
    // costs another turn. Number words missing from the common list count towards fillerWords: the
    // benchmark passes 135000 less the size of the common list and gets 135000 lines in total.
    // With zero or fewer fillers the loop does not run.
    while (written.size() < commonWords().size() + fillerWords) {
        QString word;
        const int syllables = 2 + random.below(3);
        for (int s = 0; s < syllables; ++s)
            word += onsets.at(random.below(onsets.size())) + nuclei.at(random.below(nuclei.size()));
        // The closing consonant comes from the first 14 onsets, which are the single letters; the
        // clusters start at index 14. A change to that list must keep this split.
        if (random.percent(40))
            word += onsets.at(random.below(14));
        add(word);
    }
    return file;
}

// Works paragraph by paragraph and sentence by sentence, with one running count of words that both
// loops check. A wordCount of 0 gives an empty text; a positive one gives a text that ends with
// two newlines.
QString text(int wordCount, quint32 seed)
{
    Random random(seed);
    const QStringList &words = commonWords();
    // Stuck on as they are, without spelling changes: "make" with "ing" gives "makeing".
    static const QStringList endings = {u"s"_s, u"ed"_s, u"ing"_s, u"ly"_s, u"er"_s, u"ness"_s};

    const auto number = [&random]() -> QString {
        switch (random.below(7)) {
        case 0:
            return QString::number(1 + random.below(100));
        case 1:
            return QString::number(1900 + random.below(130)); // a year
        case 2:
            return QString::number(random.below(100)) + u'.' + QString::number(random.below(10));
        case 3:
            // The last group starts at 100 so that it has three digits without padding: 7 and 250
            // give 7,250, and the range is 1,100 to 99,999.
            return QString::number(1 + random.below(99)) + u',' + QString::number(100 + random.below(900));
        case 4:
            return QString::number(1 + random.below(100)) + u'%';
        case 5:
            return u"$"_s + QString::number(1 + random.below(500));
        default:
            return QString::number(1 + random.below(12)) + u':' + QString::number(10 + random.below(50));
        }
    };

    QString out;
    out.reserve(wordCount * 7);
    int written = 0;
    while (written < wordCount) {
        const int sentences = 3 + random.below(6);
        for (int s = 0; s < sentences && written < wordCount; ++s) {
            // A sentence has 4 to 16 words, or fewer when the wanted total is near: with 97 of 100
            // words written, at most 3. The length is fixed before written moves, and this cap is
            // what makes the count come out exact.
            const int length = std::min(4 + random.below(13), wordCount - written);
            for (int w = 0; w < length; ++w) {
                QString word;
                if (random.percent(5)) {
                    word = number();
                } else {
                    word = words.at(random.skewed(words.size()));
                    if (random.percent(6))
                        word += endings.at(random.below(endings.size()));
                    if (w == 0)
                        word[0] = word.at(0).toUpper();
                }
                out += word;
                ++written;
                if (w + 1 < length)
                    out += random.percent(8) ? u", "_s : u" "_s;
            }
            const int mark = random.below(100);
            // Of the 100 values, 0 to 84 give a full stop, 85 to 94 a question mark and 95 to 99
            // an exclamation mark.
            out += mark < 85 ? u". "_s : mark < 95 ? u"? "_s : u"! "_s;
        }
        // Each end mark brings a space with it, and the last one goes before the paragraph break.
        // There is one to remove, since the outer condition guarantees at least one sentence.
        out.chop(1);
        out += u"\n\n"_s;
    }
    return out;
}

} // namespace BenchCorpus
