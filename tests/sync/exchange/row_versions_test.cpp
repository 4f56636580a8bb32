/*
 * Pins the pure rules by which two devices judge versions without asking each other: what counts
 * as content in a fingerprint, how clocks and fingerprints order two versions, and which media
 * names a note refers to. Both devices must reach the same answer from the same rows, so the cases
 * lean on differences in form, such as number types, list order and absent defaults.
 */
#include "app/sync/exchange/row_versions.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace RowVersions;

TEST(RowVersionsTest, FingerprintsIgnoreWhatDoesNotMakeContent)
{
    const QVariantMap note{{u"kind"_s, u"doc"_s},  {u"title"_s, u"T"_s}, {u"pinned"_s, qint64(0)},
                           {u"tags"_s, QStringList{u"b"_s, u"a"_s}}, {u"hlc"_s, u"1-0000-x"_s}};
    // Differs in tag order and list type, spells out two default values, and has another clock and
    // update time. None of these may change the fingerprint.
    QVariantMap same = note;
    same.insert(u"tags"_s, QVariantList{u"a"_s, u"b"_s});
    same.insert(u"doc_format"_s, u"markdown"_s);
    same.insert(u"memo_status"_s, u"active"_s);
    same.insert(u"hlc"_s, u"9-0000-y"_s);
    same.insert(u"updated_at"_s, qint64(77));
    EXPECT_EQ(rowFingerprint(note), rowFingerprint(same));

    // Unlike "active", "archived" is not what an absent status stands for, so it counts as
    // content.
    QVariantMap other = note;
    other.insert(u"memo_status"_s, u"archived"_s);
    EXPECT_NE(rowFingerprint(note), rowFingerprint(other));
    other = note;
    other.insert(u"pinned"_s, 0.0); // a JSON double of the same value
    EXPECT_EQ(rowFingerprint(note), rowFingerprint(other));
    EXPECT_NE(projectFingerprint({{u"name"_s, u"S"_s}}), projectFingerprint({{u"name"_s, u"S"_s}, {u"parent_uuid"_s, u"p"_s}}));
}

TEST(RowVersionsTest, VersionsOrderByClockThenFingerprint)
{
    struct Case {
        const char *name;
        QString a;
        std::optional<QString> ah;
        QString b;
        std::optional<QString> bh;
        int expected;
    };
    // Fingerprints compare as text: "2-x" beats "10-x" although 2 is less than 10. If one is
    // missing, equal clocks stay undecided at 0. A readable clock beats an unreadable one, and two
    // unreadable ones still get an order.
    const Case cases[] = {
        {"later millis", u"2-0000-a"_s, u"1"_s, u"1-0000-z"_s, u"9"_s, 1},
        {"later counter", u"1-0002-a"_s, u"1"_s, u"1-0001-z"_s, u"9"_s, 1},
        {"greater device", u"1-0001-b"_s, u"1"_s, u"1-0001-a"_s, u"9"_s, 1},
        {"equal clocks, greater fingerprint", u"1-0001-a"_s, u"2-x"_s, u"1-0001-a"_s, u"10-x"_s, 1},
        {"equal clocks, fingerprint missing", u"1-0001-a"_s, u"2-x"_s, u"1-0001-a"_s, std::nullopt, 0},
        {"both unparsable", u""_s, u"1"_s, u"junk"_s, u"1"_s, -1},
        {"remote unparsable", u"1-0000-a"_s, u"1"_s, u""_s, u"1"_s, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compareVersions(c.a, c.ah, c.b, c.bh), c.expected) << c.name;
    EXPECT_EQ(compareAnnotationVersions(5, u"a"_s, 5, std::nullopt), 0);
    EXPECT_EQ(compareAnnotationVersions(5, u"b"_s, 5, u"a"_s), 1);
    // The earlier time loses although its fingerprint is greater, so the fingerprint counts only
    // when the times are equal.
    EXPECT_EQ(compareAnnotationVersions(4, u"b"_s, 5, u"a"_s), -1);
}

TEST(RowVersionsTest, MediaNamesComeFromAudioBlocksAndLocalImages)
{
    // Repeats rec.wav and p.png, and mixes in a block that is no object, an empty name, a web
    // image and a padded path with folders.
    const QVariantMap note{
        {u"audio"_s, u"rec.wav"_s},
        {u"doc"_s, uR"({"b":[{"r":"a.wav","i":"p.png"},{"i":"rec.wav"},"x",{"i":""}]})"_s},
        {u"content"_s, u"![a](images/p.png) ![b](https://x.org/w.png) ![c]( dir/sub/q.jpg ) ![d](r.gif)"_s}};
    // Names come once each, in the order first met, with the path cut down to its last part.
    EXPECT_EQ(mediaNamesOf(note), (QStringList{u"rec.wav"_s, u"a.wav"_s, u"p.png"_s, u"q.jpg"_s, u"r.gif"_s}));
    EXPECT_TRUE(mediaNamesOf({{u"doc"_s, u"{not json"_s}}).isEmpty());

    // Only pictures, sounds and videos: a peer's "evil.js" is no media.
    for (const QString &bad : {u""_s, u"."_s, u".."_s, u"a/b"_s, u"x..y"_s, u"a\u0000b.png"_s, u"tab\there.png"_s,
                               u"evil.js"_s, u"page.html"_s, u"png"_s, u"x.png.js"_s, u"noextension"_s})
        EXPECT_FALSE(isMediaName(bad)) << bad.toStdString();
    // Only the last extension counts, in either case: "a.js.jpeg" passes while "x.png.js" above
    // does not.
    for (const QString &good : {u"p.png"_s, u"voice%1.wav"_s, u"名字 1.jpg"_s, u"clip_1_2.WEBM"_s, u"a.js.jpeg"_s,
                                u"song.mp3"_s, u"film.mov"_s})
        EXPECT_TRUE(isMediaName(good)) << good.toStdString();
}
