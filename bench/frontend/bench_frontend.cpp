// The read-aloud front end against espeak-ng, in one process, rounds
// interleaved (project and anchor in every round, taking turns at going
// first):
//
// 1. Words per second. Project: the speech service's path from note text to
//    model input - splitSpeechChunks, then LexiconG2P::tokenize of every
//    chunk (normalisation, tokenizer, lookup chain with morphology, the
//    out-of-vocabulary network and spelling, clause rules), its word cache
//    emptied before each round. Anchor: espeak-ng's espeak_TextToPhonemes
//    over the same text (its normalisation, dictionary and letter-to-sound
//    rules, clause by clause, no synthesis). Same generated English text of
//    100,000 words on both sides. Goal: at least 3x espeak-ng's words per
//    second.
// 2. Lexicon load. Project: LexiconG2P::load of the phonemizer folder with a
//    generated lexicon of 135,000 words (what a user waits for before the
//    first read-aloud). Anchor: a plain C++ read of the same lexicon file
//    into a std::unordered_map from word to pronunciation text, over 15
//    rounds. Goal: at most 2x the plain read.
// 3. Linearity. The inputs that once grew faster than linearly (fuzzing
//    found them) and ordinary prose, at 10 KB, 100 KB and 1 MB: each case's
//    time per size and its growth per 10x, which must stay near 10.
//
// The phonemizer folder is the tests' fixture with the generated lexicon, a
// small homograph table and the tests' out-of-vocabulary network over the 26
// letters (two frames per letter), so unknown words are predicted, not
// spelled.
//
// Usage: bench_frontend [words] [shape]   (default 100000 words; with a
// shape, only the size cases whose name contains it are run, for profiling)

#include "app/engine/g2p/lexicon_g2p.h"
#include "app/voice/speech_chunker.h"
#include "bench/bench_summary.h"
#include "bench/frontend/bench_corpus.h"
#include "bench/frontend/espeak_phonemes.h"
#include "bench/frontend/frontend_shapes.h"
#include "tests/engine/oov_fixture.h"
#include "tests/engine/phonemizer_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultWords = 100000;
constexpr int kLexiconWords = 135000;
constexpr int kRounds = kMinimumRounds;
// A load takes a fraction of a second, so the machine's moments weigh more:
// more rounds give a steadier median.
constexpr int kLoadRounds = 15;
constexpr int kLabelWidth = 44;
// Goals of the two comparisons.
constexpr double kSpeedGoal = 3.0;
constexpr double kLoadGoal = 2.0;
// Growth per 10x input above which a case is not linear. Caches and
// allocation make a larger input somewhat dearer per character, hence the
// margin over 10.
constexpr double kLinearGrowth = 15.0;
const qsizetype kSizes[] = {10 * 1024, 100 * 1024, 1024 * 1024};

// A homograph whose reading the model picks, so the chooser runs.
const char16_t *const kHomographs = uR"({
  "pooled": {"bias": 0, "weights": {"tp1=TO": 3, "tp1=DET": -3}},
  "words": {
    "record": {
      "senses": [{"id": "n", "role": "n", "phones": "ɹ ˈɛ k ɚ d"},
                 {"id": "v", "role": "v", "phones": "ɹ ᵻ k ˈɔːɹ d"}],
      "model": {"kind": "noun-verb", "bias": -0.5, "weights": {}}
    }
  }
})";

// The out-of-vocabulary network: each letter to one ARPAbet symbol.
OovFixture::Network _network()
{
    const QString letters = u"abcdefghijklmnopqrstuvwxyz'"_s;
    const QStringList symbols = {u"AE1"_s, u"B"_s,  u"K"_s,   u"D"_s, u"EH1"_s, u"F"_s,   u"G"_s, u"HH"_s,
                                 u"IH1"_s, u"JH"_s, u"L"_s,   u"M"_s, u"N"_s,   u"AA1"_s, u"P"_s, u"R"_s,
                                 u"S"_s,   u"T"_s,  u"AH1"_s, u"V"_s, u"W"_s,   u"Y"_s,   u"Z"_s};
    // a b c d e f g h i j k l m n o p q r s t u v w x y z '
    const QList<int> classOf = {1,  2,  3, 4,  5,  6,  7,  8,  9,  10, 3,  11, 12, 13,
                                14, 15, 3, 16, 17, 18, 19, 20, 21, 3,  22, 23, 0};
    return OovFixture::letterCopy(letters, symbols, classOf, 2);
}

// The speech service's path for the whole text; the number of phone ids.
qsizetype _frontEnd(LexiconG2P &g2p, const QString &text)
{
    g2p.cache.clear();
    qsizetype ids = 0;
    for (const SpeechChunk &chunk : splitSpeechChunks(text))
        ids += g2p.tokenize(chunk.text).ids.size();
    return ids;
}

// The plain read: the file's lines split at the first tab into a hash map.
size_t _plainRead(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::unordered_map<std::string, std::string> lexicon;
    std::string line;
    while (std::getline(file, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            continue;
        lexicon.insert_or_assign(line.substr(0, tab), line.substr(tab + 1));
    }
    return lexicon.size();
}

double _seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// Seconds each side takes, round after round, the two sides interleaved;
// theirs is skipped when empty.
struct Rounds {
    std::vector<double> ours;
    std::vector<double> theirs;
};

Rounds _interleaved(const std::function<void()> &ours, const std::function<void()> &theirs, int count = kRounds)
{
    Rounds rounds;
    const auto timed = [](const std::function<void()> &side, std::vector<double> &into) {
        QElapsedTimer clock;
        clock.start();
        side();
        into.push_back(_seconds(clock));
    };
    for (int round = 0; round < count; ++round) {
        // The sides take turns at going first, so neither always runs on
        // what the other left in the caches.
        const bool oursFirst = round % 2 == 0;
        if (oursFirst)
            timed(ours, rounds.ours);
        if (theirs)
            timed(theirs, rounds.theirs);
        if (!oursFirst)
            timed(ours, rounds.ours);
    }
    return rounds;
}

std::vector<double> _scaled(std::vector<double> values, const std::function<double(double)> &scale)
{
    for (double &value : values)
        value = scale(value);
    return values;
}

void _speed(LexiconG2P &g2p, const QString &text, int words, const EspeakPhonemes &espeak)
{
    std::printf("\n1. Words per second on %d generated English words (%lld characters)\n", words,
                qlonglong(text.size()));
    const QByteArray utf8 = text.toUtf8();
    qsizetype ids = 0;
    qsizetype phonemeBytes = 0;
    const Rounds rounds = _interleaved(
        [&] { ids = _frontEnd(g2p, text); },
        espeak.ok() ? std::function<void()>([&] { phonemeBytes = espeak.phonemize(utf8); }) : std::function<void()>());
    const auto perSecond = [words](double seconds) { return words / seconds; };
    const std::vector<double> ours = _scaled(rounds.ours, perSecond);
    const std::vector<double> theirs = _scaled(rounds.theirs, perSecond);
    QHash<QString, int> sources;
    for (const LexiconG2P::CachedWord &word : std::as_const(g2p.cache))
        ++sources[word.source];
    std::printf("  %lld phone ids; distinct looked-up words by source:", qlonglong(ids));
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        std::printf(" %s %d", qPrintable(it.key()), it.value());
    std::printf("\n");
    printRow("front end (chunks + tokenize)", summarise(ours), kLabelWidth, "words/s");
    if (!espeak.ok()) {
        std::printf("  espeak_TextToPhonemes: not measured (%s)\n", qPrintable(espeak.error()));
        return;
    }
    std::printf("  espeak-ng wrote %lld bytes of phonemes per round\n", qlonglong(phonemeBytes));
    printRow("espeak_TextToPhonemes", summarise(theirs), kLabelWidth, "words/s");
    printVerdict("front end speed", *summarise(ours), *summarise(theirs), kSpeedGoal, false);
}

void _load(const QString &folder)
{
    std::printf("\n2. Lexicon load, %d words\n", kLexiconWords);
    const std::string lexiconPath = (folder + u"/lexicon.tsv"_s).toStdString();
    qsizetype entries = 0;
    size_t plainEntries = 0;
    const Rounds rounds = _interleaved(
        [&] {
            LexiconG2P g2p;
            g2p.load(folder);
            entries = g2p.lexicon.size();
        },
        [&] { plainEntries = _plainRead(lexiconPath); }, kLoadRounds);
    const auto milliseconds = [](double seconds) { return seconds * 1000; };
    const std::vector<double> ours = _scaled(rounds.ours, milliseconds);
    const std::vector<double> theirs = _scaled(rounds.theirs, milliseconds);
    std::printf("  %lld entries loaded, %zu read plainly\n", qlonglong(entries), plainEntries);
    printRow("LexiconG2P::load (whole folder)", summarise(ours), kLabelWidth);
    printRow("plain read into std::unordered_map", summarise(theirs), kLabelWidth);
    printVerdict("lexicon load", *summarise(ours), *summarise(theirs), kLoadGoal);
}

bool _linearity(LexiconG2P &g2p, const QString &scratch, const QString &only)
{
    std::printf("\n3. Cost by input size (10 KB, 100 KB, 1 MB of UTF-16 code units); growth per 10x at most "
                "%.0f\n",
                kLinearGrowth);
    bool allLinear = true;
    for (const FrontendShapes::Case &c : FrontendShapes::cases(g2p, scratch)) {
        if (!QString::fromUtf8(c.name).contains(only))
            continue;
        std::vector<std::function<void()>> work;
        for (qsizetype size : kSizes)
            work.push_back(c.prepare(size));
        std::vector<std::vector<double>> times(std::size(kSizes));
        for (int round = 0; round < kRounds; ++round) {
            for (size_t s = 0; s < work.size(); ++s) {
                QElapsedTimer clock;
                clock.start();
                work[s]();
                times[s].push_back(_seconds(clock) * 1000);
            }
        }
        std::printf("  %s\n", c.name);
        std::vector<Summary> summaries;
        for (size_t s = 0; s < work.size(); ++s) {
            const QByteArray label = QByteArray::number(kSizes[s] / 1024) + " KB";
            printRow(label.constData(), summarise(times[s]), 10);
            summaries.push_back(*summarise(times[s]));
        }
        for (size_t s = 1; s < summaries.size(); ++s) {
            const double growth = summaries[s].median / std::max(summaries[s - 1].median, 1e-6);
            const bool linear = growth <= kLinearGrowth;
            allLinear = allLinear && linear;
            std::printf("    growth %lld KB -> %lld KB: %.1fx (medians) %s\n", qlonglong(kSizes[s - 1] / 1024),
                        qlonglong(kSizes[s] / 1024), growth, linear ? "linear" : "NOT linear");
        }
    }
    std::printf("  linearity: %s\n", allLinear ? "every case grows at most linearly" : "NOT all linear");
    return allLinear;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each figure shows as soon as it is measured, also when piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int words = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : kDefaultWords;
    if (words <= 0) {
        std::fprintf(stderr, "usage: bench_frontend [words] [shape]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString text = BenchCorpus::text(words);
    const QString lexicon = BenchCorpus::lexiconFile(kLexiconWords - int(BenchCorpus::commonWords().size()));
    PhonemizerFixture::Options options;
    options.replace[u"lexicon.tsv"_s] = lexicon;
    options.replace[u"homographs.json"_s] = QString::fromUtf16(kHomographs);
    const QString folder = PhonemizerFixture::write(dir.filePath(u"phonemizer"_s), options);
    OovFixture::write(folder, _network());

    LexiconG2P g2p;
    g2p.load(folder);
    if (!g2p.oov.ready()) {
        std::fprintf(stderr, "the out-of-vocabulary network did not load: %s\n", qPrintable(g2p.oov.refusal));
        return 1;
    }
    std::printf("Read-aloud front end against espeak-ng (rounds interleaved, %d rounds)\n", kRounds);
    std::printf("  lexicon of %lld entries\n", qlonglong(g2p.lexicon.size()));

    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty()) {
        const EspeakPhonemes espeak("en-us");
        _speed(g2p, text, words, espeak);
        _load(folder);
    }
    _linearity(g2p, dir.filePath(u"scratch"_s), only);
    return 0;
}
