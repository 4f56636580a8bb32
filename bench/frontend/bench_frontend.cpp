// English words per second through the whole read-aloud front end (chunker,
// normalisation, tokenizer with the word lookup chain) on a generated text,
// next to espeak-ng phonemising the same text in the same run.
//
// Usage: bench_frontend [words]   (default 100000)
//
// The phonemizer folder is the test fixture's with a generated lexicon of
// the text's words and filler words, so most words are found as in real use.

#include "app/engine/lexicon_g2p.h"
#include "app/voice/speech_chunker.h"
#include "bench/frontend/bench_corpus.h"
#include "tests/engine/phonemizer_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultWords = 100000;
// A real English lexicon has about this many entries.
constexpr int kFillerWords = 120000;
constexpr int kEspeakTimeoutMs = 10 * 60 * 1000;

struct Pass {
    double seconds = 0;
    qsizetype chunks = 0;
    qsizetype ids = 0;
    qsizetype spans = 0;
};

// The text as the speech service reads it: chunk by chunk.
Pass runFrontEnd(LexiconG2P &g2p, const QString &text)
{
    Pass pass;
    QElapsedTimer clock;
    clock.start();
    const QList<SpeechChunk> chunks = splitSpeechChunks(text);
    for (const SpeechChunk &chunk : chunks) {
        const TokenizedText tokens = g2p.tokenize(chunk.text);
        pass.ids += tokens.ids.size();
        pass.spans += tokens.words.size();
    }
    pass.seconds = double(clock.nsecsElapsed()) / 1e9;
    pass.chunks = chunks.size();
    return pass;
}

// Wall time of espeak-ng phonemising the file, or nothing when it cannot run.
std::optional<double> runEspeak(const QString &path, QString &failure)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(u"espeak-ng"_s, {u"-q"_s, u"-x"_s, u"-f"_s, path});
    if (!process.waitForStarted()) {
        failure = process.errorString();
        return std::nullopt;
    }
    if (!process.waitForFinished(kEspeakTimeoutMs)) {
        failure = u"did not finish"_s;
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure = u"exit code %1"_s.arg(process.exitCode());
        return std::nullopt;
    }
    return seconds;
}

void printRate(const char *label, int words, double seconds)
{
    std::printf("  %-34s %9.3f s  %12.0f words/s\n", label, seconds, words / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int words = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : kDefaultWords;
    if (words <= 0) {
        std::fprintf(stderr, "usage: bench_frontend [words]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString text = BenchCorpus::text(words);
    const QString textPath = dir.filePath(u"text.txt"_s);
    QFile textFile(textPath);
    if (!textFile.open(QIODevice::WriteOnly) || textFile.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(textPath));
        return 1;
    }
    textFile.close();

    PhonemizerFixture::Options options;
    options.append[u"lexicon.tsv"_s] = BenchCorpus::lexiconFile(kFillerWords);
    const QString folder = PhonemizerFixture::write(dir.filePath(u"phonemizer"_s), options);

    LexiconG2P g2p;
    const auto loadTime = g2p.load(folder);

    std::printf("Front end on %d generated English words (%lld characters), lexicon of %lld entries\n",
                words, qlonglong(text.size()), qlonglong(g2p.lexicon.size()));
    std::printf("  %-34s %9.3f s\n", "phonemizer load", double(loadTime.count()) / 1e6);

    const Pass cold = runFrontEnd(g2p, text);
    const Pass warm = runFrontEnd(g2p, text);
    printRate("front end, first pass (cold cache)", words, cold.seconds);
    printRate("front end, second pass (warm cache)", words, warm.seconds);
    std::printf("  %lld chunks, %lld phone ids, %lld word spans, %lld distinct words looked up\n",
                qlonglong(cold.chunks), qlonglong(cold.ids), qlonglong(cold.spans),
                qlonglong(g2p.cache.size()));

    QString failure;
    const std::optional<double> espeak = runEspeak(textPath, failure);
    if (!espeak) {
        std::printf("  espeak-ng -q -x: not measured (%s)\n", qPrintable(failure));
        return 0;
    }
    printRate("espeak-ng -q -x", words, *espeak);
    std::printf("  ratio (front end cold / espeak-ng): %.1fx; warm: %.1fx; goal 5x\n",
                *espeak / cold.seconds, *espeak / warm.seconds);
    return 0;
}
