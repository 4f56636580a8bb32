// The whole read-aloud front end on the fixture folder: a note with English
// and Chinese is cut into chunks, each chunk becomes phone ids, stress values
// and word spans, and made-up synthesis durations are mapped back to words
// at their UTF-16 offsets in the note.

#include "app/engine/g2p/lexicon_g2p.h"
#include "app/voice/speech_chunker.h"

#include "tests/engine/oov_fixture.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/engine/token_description.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FrontEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        PhonemizerFixture::Options options;
        options.append[u"lexicon.tsv"_s] = u"course\tk ˈɔː s\n"
                                           u"twenty\tt w ˈɛ n t i\n"
                                           u"five\tf ˈaɪ v\n"_s;
        const QString folder = PhonemizerFixture::write(m_dir.path(), options);
        // A network that reads "zip" as Z IH1 P, so "zip" is an unknown word
        // that only the out-of-vocabulary model pronounces.
        OovFixture::write(folder, OovFixture::letterCopy(u"zip"_s, {u"Z"_s, u"IH1"_s, u"P"_s}, {1, 2, 3}));
        m_g2p.load(folder);
    }

    // What the engine would answer for one chunk: 10 frames per phone, 20
    // per punctuation mark, none for the specials; 10 ms frames.
    static QList<int> durations(const TokenizedText &tokens)
    {
        QList<int> frames;
        for (qint32 id : tokens.ids) {
            const QString &symbol = symbolTable().at(id);
            frames.append(phoneSet().contains(symbol) ? 10 : id >= 5 ? 20 : 0);
        }
        return frames;
    }

    QTemporaryDir m_dir;
    LexiconG2P m_g2p;
};

TEST_F(FrontEnd, MixedNoteToPhonesAndWordTimes)
{
    const QString note = u"😀 Hello, world! 你好中国。\nRead the zip's apple-world of course."_s;

    const QList<SpeechChunk> chunks = splitSpeechChunks(note);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.at(0).text, u"😀 Hello, world! 你好中国。"_s);
    EXPECT_EQ(chunks.at(1).start, note.indexOf(u"Read"_s));

    struct Expected {
        QString phones;
        QString spans;
        QString words; // word@start-end:startMs-endMs, offsets in the note
    };
    const QList<Expected> expected = {
        {u"<bos> h ə l oʊ1 , w ɜː1 l d ! n i2 <sp> x ɑu3 <sp> ʈ͡ʂ ʊŋ1 k uo2 . <eos>"_s,
         u"hello[1,5) world[6,10) 你[11,13) 好[14,16) 中[17,19) 国[19,21)"_s,
         u"Hello@3-8:0-400 world@10-15:600-1000 你@17-18:1200-1400 好@18-19:1400-1600 "
         u"中@19-20:1600-1800 国@20-21:1800-2000"_s},
        {u"<bos> ɹ iː1 d <sp> ð ə <sp> z ɪ1 p s <sp> æ1 p ə l w ɜː1 l d <sp> ə v <sp> k ɔː1 s . <eos>"_s,
         u"read[1,4) the[5,7) zip's[8,12) appleworld[13,21) of[22,24) course[25,28)"_s,
         u"Read@23-27:0-300 the@28-31:300-500 zip's@32-37:500-900 apple-world@38-49:900-1700 "
         u"of@50-52:1700-1900 course@53-59:1900-2200"_s},
    };

    for (qsizetype c = 0; c < chunks.size(); ++c) {
        const SpeechChunk &chunk = chunks.at(c);
        const TokenizedText tokens = m_g2p.tokenize(chunk.text);
        EXPECT_EQ(TokenDescription::phones(tokens), expected.at(c).phones) << c;
        EXPECT_EQ(TokenDescription::spans(tokens), expected.at(c).spans) << c;

        const QList<SpeechWordTiming> timings = buildWordTimings(chunk.text, durations(tokens), tokens.words, 0, 0.01);
        QStringList words;
        for (const SpeechWordTiming &t : timings) {
            const int start = chunk.start + t.start;
            const int end = chunk.start + t.end;
            EXPECT_EQ(note.mid(start, end - start), t.text);
            words.append(u"%1@%2-%3:%4-%5"_s.arg(t.text).arg(start).arg(end).arg(t.startMs).arg(t.endMs));
        }
        EXPECT_EQ(words.join(u' '), expected.at(c).words) << c;
    }
    EXPECT_EQ(m_g2p.cache.value(u"zip's"_s).source, u"oov"_s);
}

TEST_F(FrontEnd, TimingsStretchToTheAudioLength)
{
    const QString chunk = u"Hello world"_s;
    const TokenizedText tokens = m_g2p.tokenize(chunk);
    // 8 phones of 10 frames are 800 ms of frames; the audio lasts 1.6 s.
    const QList<SpeechWordTiming> timings = buildWordTimings(chunk, durations(tokens), tokens.words, 1.6, 0.01);
    ASSERT_EQ(timings.size(), 2);
    EXPECT_DOUBLE_EQ(timings.at(0).endMs, 800);
    EXPECT_DOUBLE_EQ(timings.at(1).startMs, 800);
    EXPECT_DOUBLE_EQ(timings.at(1).endMs, 1600);
}

TEST_F(FrontEnd, NumbersAreSpokenAsWordsOnTheirWrittenToken)
{
    // "twenty" and "five" both land on the written "25", which lasts from
    // the start of the first to the end of the second.
    const QString chunk = u"hello 25 world"_s;
    const TokenizedText tokens = m_g2p.tokenize(chunk);
    EXPECT_EQ(TokenDescription::spans(tokens), u"hello[1,5) twenty[6,12) five[13,16) world[17,21)"_s);
    const QList<SpeechWordTiming> timings = buildWordTimings(chunk, durations(tokens), tokens.words, 0, 0.01);
    QStringList written;
    for (const SpeechWordTiming &t : timings)
        written.append(u"%1:%2-%3"_s.arg(t.text).arg(t.startMs).arg(t.endMs));
    EXPECT_EQ(written, (QStringList{u"hello:0-400"_s, u"25:400-1300"_s, u"world:1300-1700"_s}));
}

} // namespace
