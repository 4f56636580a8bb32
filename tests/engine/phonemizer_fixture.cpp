/*
 * Holds a set of small tab-separated tables as strings and writes them out as a folder. write
 * starts from defaultFiles, applies the replacements, then the additions, and at last decides for
 * each name whether it becomes a file, a folder or nothing. Failures are recorded in the running
 * test without ending it, so the remaining files are still tried.
 */
#include "tests/engine/phonemizer_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace PhonemizerFixture {

QMap<QString, QString> defaultFiles()
{
    QMap<QString, QString> files;
    files[u"lexicon.tsv"_s] = u"hello\th ə l ˈoʊ\n"
                              u"apple\tˈæ p ə l\n"
                              u"world\tw ˈɜː l d\n"_s;
    files[u"exceptions.tsv"_s] = u"# word, phones\n"
                                 u"read\tɹ ˈiː d\n"_s;
    files[u"function_words.tsv"_s] = u"the\tu\tð ə\tð ˈiː\n"
                                     u"of\tu\tə v\n"_s;
    files[u"phrases.tsv"_s] = u"of course\ts\tə v | k ˈɔː s\n"
                              u"a lot\tu\tə l ˈɑː t\tˈeɪ l ˈɑː t\n"_s;
    files[u"letters.tsv"_s] = u"a\tˈeɪ\n"
                              u"b\tb ˈiː\n"
                              u"n\tˈɛ n\n"
                              u"s\tˈɛ s\n"_s;
    files[u"units.tsv"_s] = u"km\tkilometer\tkilometers\n"
                            u"MB\tmegabyte\tmegabytes\t1\n"_s;
    files[u"abbreviations.tsv"_s] = u"mr\ttitle\tmister\n"
                                    u"no\tnumber\tnumber\n"
                                    u"etc\tplain\tet cetera\n"_s;
    files[u"chat.tsv"_s] = u"btw\tby the way\t1\n"
                           u"lol\t-\n"
                           u"omg\t*omg\n"_s;
    files[u"zh_chars.tsv"_s] = u"一\tyi1\n不\tbu4\n是\tshi4\n我\two3\n你\tni3\n好\thao3\n"
                               u"很\then3\n中\tzhong1\n华\thua2\n国\tguo2\n人\tren2\n"
                               u"大\tda4\n要\tyao4\n去\tqu4\n个\tge4\n天\ttian1\n了\tle5\n"
                               u"月\tyue4\n卅\tsan1 shi2\n"_s;
    // 中国 is the start of 中国人, so a lookup that stops at the shorter match can be told from one
    // that takes the longest. 民 has no row in zh_chars.tsv; its reading comes from 中华人民 here.
    files[u"zh_phrases.tsv"_s] = u"中国\tzhong1 guo2\n"
                                 u"中国人\tzhong1 guo2 ren2\n"
                                 u"中华人民\tzhong1 hua2 ren2 min2\n"
                                 u"一个\tyi1 ge4\n"_s;
    // A reading added to the two tables above needs its syllable here, without the tone digit:
    // min2 needs min.
    files[u"zh_pinyin.tsv"_s] = u"yi\ti\nbu\tpu\nshi\tʂɻ̩\nwo\two\nni\tni\nhao\txɑu\n"
                                u"hen\txən\nzhong\tʈ͡ʂʊŋ\nhua\txwɑ\nguo\tkuo\nren\tʐən\n"
                                u"min\tmin\nda\ttɑ\nyao\tjɑu\nqu\tt͡ɕʰy\nge\tkɤ\n"
                                u"tian\ttʰiɛn\nle\tlɤ\nyue\tɥɛ\nsan\tsan\n"_s;
    return files;
}

QString write(const QString &dir, const Options &options)
{
    QDir folder(dir);
    if (!folder.mkpath(u"."_s))
        ADD_FAILURE() << "cannot create " << dir.toStdString();

    QMap<QString, QString> files = defaultFiles();
    for (auto it = options.replace.cbegin(); it != options.replace.cend(); ++it)
        files[it.key()] = it.value();
    // Runs after the replacements, so replacing with "a" and appending "b" gives "ab". A name not
    // yet in the map starts empty and becomes a new file.
    for (auto it = options.append.cbegin(); it != options.append.cend(); ++it)
        files[it.key()] += it.value();

    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString &name = it.key();
        // omit is tested first and wins over unreadable. It skips the writing but does not delete
        // a file left by an earlier call.
        if (options.omit.contains(name))
            continue;
        // The loop runs over the map, so an unreadable name that is neither a default nor added
        // there has no effect.
        if (options.unreadable.contains(name)) {
            if (!folder.mkpath(name))
                ADD_FAILURE() << "cannot create folder " << name.toStdString();
            continue;
        }
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(it.value().toUtf8()) < 0) {
            ADD_FAILURE() << "cannot write " << name.toStdString();
        }
    }
    return dir;
}

} // namespace PhonemizerFixture
