/*
 * Lists the inputs whose cost by size the benchmark measures: tokenizer, chunker, word timings and
 * table files. A case pairs a name with a function that takes a size, builds the input and returns
 * the work to time, so building stays out of the measured time. The benchmark prepares its three
 * sizes first and then runs the returned work round after round. The tokenizer cases hold the
 * caller's LexiconG2P by reference, so it must outlive them.
 */
#include "bench/frontend/frontend_shapes.h"

#include "app/engine/g2p/g2p_tables.h"
#include "app/engine/g2p/lexicon_g2p.h"
#include "app/engine/g2p/zh_g2p.h"
#include "app/voice/speech_chunker.h"
#include "bench/frontend/bench_corpus.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace FrontendShapes {

namespace {

// unit repeated until the text holds at least `characters` code units.
QString _repeat(const QString &unit, qsizetype characters)
{
    // Whole units only, so the text may run over by less than one unit: 10240 asked of "12345 "
    // gives 10242. An empty unit would loop for ever.
    QString text;
    text.reserve(characters + unit.size());
    while (text.size() < characters)
        text += unit;
    return text;
}

// English prose of the benchmark corpus, cut to `characters`.
QString _prose(qsizetype characters)
{
    // One word per four code units is enough as long as words with their separators average at
    // least four. The cut may fall inside a word.
    QString text = BenchCorpus::text(int(characters / 4));
    return text.left(characters);
}

// One word of `characters` letters, varied so that no table holds it.
QString _longWord(qsizetype characters)
{
    QString word(characters, Qt::Uninitialized);
    quint32 state = 12345;
    for (qsizetype i = 0; i < characters; ++i) {
        state = state * 1103515245u + 12345u;
        // The upper half of the state is used, as the low bits of such a generator repeat after
        // few steps.
        word[i] = QChar(u'a' + (state >> 16) % 26);
    }
    return word;
}

void _write(const QString &path, const QString &content)
{
    // Stops the program on failure, as a load without its table would give a meaningless time. The
    // file closes on return, which flushes it before the load.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// A case that tokenizes the whole text at once, as the fuzzers did; the
// speech service would hand it over chunk by chunk.
Case _tokenize(LexiconG2P &g2p, const char *name, std::function<QString(qsizetype)> build)
{
    // The word cache is emptied inside the timed work; otherwise each round after the first could
    // find its words there and would no longer measure the full path.
    return {name, [&g2p, build](qsizetype characters) {
                const QString text = build(characters);
                return std::function<void()>([&g2p, text] {
                    g2p.cache.clear();
                    const TokenizedText tokens = g2p.tokenize(text);
                    Q_UNUSED(tokens);
                });
            }};
}

// A case that loads a table file of the given size, each size in a folder
// of its own under base.
Case _tableLoad(const char *name, const QString &base, const QString &file, std::function<QString(qsizetype)> build,
                std::function<void(const QString &)> load)
{
    // The file is written once, when the size is prepared, and the timed work is the load alone.
    // mkpath also creates missing parents, so scratch need not exist beforehand.
    return {name, [=](qsizetype characters) {
                const QString folder = base + u'/' + QString::number(characters);
                QDir().mkpath(folder);
                _write(folder + u'/' + file, build(characters));
                return std::function<void()>([folder, load] { load(folder); });
            }};
}

} // namespace

std::vector<Case> cases(LexiconG2P &g2p, const QString &scratch)
{
    std::vector<Case> list;
    list.push_back(_tokenize(g2p, "tokenize: ordinary prose", _prose));
    list.push_back(
        _tokenize(g2p, "tokenize: \"12345 \" repeated", [](qsizetype n) { return _repeat(u"12345 "_s, n); }));
    list.push_back(_tokenize(g2p, "tokenize: \"etc. \" repeated", [](qsizetype n) { return _repeat(u"etc. "_s, n); }));
    list.push_back(
        _tokenize(g2p, "tokenize: \"5 p.m. \" repeated", [](qsizetype n) { return _repeat(u"5 p.m. "_s, n); }));
    list.push_back(_tokenize(g2p, "tokenize: \"9,\" repeated, then \"999\"",
                             [](qsizetype n) { return _repeat(u"9,"_s, n) + u"999"_s; }));
    list.push_back(_tokenize(g2p, "tokenize: \"1,1,\" repeated", [](qsizetype n) { return _repeat(u"1,"_s, n); }));
    list.push_back(_tokenize(g2p, "tokenize: \"A.B.\" repeated", [](qsizetype n) { return _repeat(u"A.B."_s, n); }));
    list.push_back(_tokenize(g2p, "tokenize: one long word", _longWord));
    list.push_back(
        _tokenize(g2p, "tokenize: \"record \" with no end mark", [](qsizetype n) { return _repeat(u"record "_s, n); }));
    list.push_back(_tokenize(g2p, "tokenize: Han run", [](qsizetype n) { return _repeat(u"中国人很好"_s, n); }));

    list.push_back({"chunker: ordinary prose", [](qsizetype characters) {
                        const QString text = _prose(characters);
                        return std::function<void()>([text] { Q_UNUSED(splitSpeechChunks(text)); });
                    }});
    list.push_back({"chunker: short sentences between dashes", [](qsizetype characters) {
                        const QString text = _repeat(u"Hi. "_s + QString(200, u'-') + u" "_s, characters);
                        return std::function<void()>([text] { Q_UNUSED(splitSpeechChunks(text)); });
                    }});

    // Word timings: every spoken word absent from the written text, once
    // with letters and once with ideographs.
    for (const auto &[name, key] :
         {std::pair{"word timings: absent words", u"zzz"_s}, std::pair{"word timings: absent ideographs", u"中"_s}}) {
        // Text and word list grow together, one word per three code units (3413 words at 10240). A
        // search that scanned the whole text for each absent word would take about 100 times as
        // long for 10 times the size.
        list.push_back({name, [key](qsizetype characters) {
                            const QString text = _repeat(u"x, "_s, characters);
                            QList<WordSpan> words;
                            for (qsizetype i = 0; i < characters / 3; ++i)
                                words.append({key, int(i), int(i + 1)});
                            return std::function<void()>(
                                [text, words] { Q_UNUSED(buildWordTimings(text, {}, words, 10, 0)); });
                        }});
    }

    // The size counts code units; the ideograph takes three bytes in UTF-8, so the file for 10240
    // is about 30 KB. Each run loads into a new ZhG2P, so no run starts with the tables of an
    // earlier one.
    list.push_back(_tableLoad(
        "tables: one long Mandarin phrase key", scratch + u"/zh"_s, u"zh_phrases.tsv"_s,
        [](qsizetype n) { return _repeat(u"中"_s, n) + u"\tzhong1\n"_s; },
        [](const QString &folder) { ZhG2P().load(folder); }));
    list.push_back(_tableLoad(
        "tables: one long English phrase key", scratch + u"/en"_s, u"phrases.tsv"_s,
        [](qsizetype n) { return _repeat(u"a "_s, n) + u"\tp\tæ\n"_s; },
        [](const QString &folder) { G2pTables().loadFrom(folder); }));
    return list;
}

} // namespace FrontendShapes
