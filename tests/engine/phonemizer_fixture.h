#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Writes a small phonemizer folder for tests: every data file in the format
// the loaders read, with just enough rows to exercise them. Start from the
// defaults and change single files through Options.
//
//     QTemporaryDir dir;
//     PhonemizerFixture::Options options;
//     options.append[u"units.tsv"_s] = u"kg\tkilogram\tkilograms\n"_s;
//     options.omit << u"chat.tsv"_s;
//     PhonemizerFixture::write(dir.path(), options);
namespace PhonemizerFixture {

struct Options {
    // File name -> content written instead of the default (also adds files).
    QMap<QString, QString> replace;
    // File name -> text appended after the default (or replaced) content.
    QMap<QString, QString> append;
    // Files left out of the folder.
    QStringList omit;
    // Names created as folders, so that the file exists but cannot be read.
    QStringList unreadable;
};

// File name -> content of the default folder. Contents are UTF-8 text with
// "\n" line ends. What they hold (tests rely on it):
// - lexicon.tsv: hello, apple, world;
// - exceptions.tsv: read; function_words.tsv: the (weak and strong), of;
// - phrases.tsv: "of course" (one list per word), "a lot" (whole phrase +
//   stressed form);
// - letters.tsv: a, b, n, s; units.tsv: km (any case), MB (cased);
// - abbreviations.tsv: mr (title), no (number), etc; chat.tsv: btw
//   (lower-case only), lol (removed), omg (spelled);
// - zh_chars.tsv: 一 不 是 我 你 好 很 中 华 国 人 大 要 去 个 天 了 月 卅
//   (卅 has two syllables); zh_phrases.tsv: 中国, 中国人, 中华人民, 一个;
// - zh_pinyin.tsv: the toneless syllables of those readings.
QMap<QString, QString> defaultFiles();

// Writes the folder at dir (created when missing) and returns dir. Fails the
// calling test (ADD_FAILURE) when a file cannot be written.
QString write(const QString &dir, const Options &options = {});

} // namespace PhonemizerFixture
