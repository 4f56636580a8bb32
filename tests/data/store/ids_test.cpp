/*
 * Pins the name-based ids and the text hash to literal results, so a change in how they are
 * derived fails here, and checks the random ids by shape and distinctness because their values
 * cannot be predicted.
 */
#include "app/data/store/ids.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

TEST(Ids, DeterministicUuidIsNameBasedOnSha256)
{
    // SHA-256 of "abc" starts ba7816bf 8f01cfea 414140de 5dae2223. Those 16 bytes become the UUID
    // after two digits are overwritten: cfea turns into 5fea for the version and 4141 into 8141
    // for the variant.
    EXPECT_EQ(deterministicUuid(u"abc"_s), u"ba7816bf-8f01-5fea-8141-40de5dae2223"_s);
    EXPECT_EQ(deterministicUuid(u"tessaline:memory_scene:profile"_s), u"cfa7a66a-5eb4-560e-90dc-a7e2872d8d4a"_s);
    EXPECT_EQ(groupIdOf(u"s3cret"_s), u"afb064ba-04ef-514f-9219-9a24f377ee91"_s);
}

TEST(Ids, StableHashCountsUtf16UnitsAndHashesThem)
{
    struct Case {
        QString text;
        QString expected;
    };
    const std::vector<Case> cases = {
        {u""_s, u"0-811c9dc5"_s},     {u"abc"_s, u"3-ae1e997d"_s},
        {u"中"_s, u"1-81cdb5c2"_s},   {u"😀"_s, u"2-b34a1daa"_s}, // outside the basic plane: two units
        {u"a\nb"_s, u"3-8d2a2afc"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stableHash(c.text), c.expected) << c.text.toStdString();
}

TEST(Ids, RandomIdsHaveTheirShapeAndDiffer)
{
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString device = newDeviceId();
        const QString uuid = newUuidV4();
        const QString secret = newSecret();
        EXPECT_TRUE(matches(u"^[0-9a-f]{16}$"_s, device)) << device.toStdString();
        EXPECT_TRUE(matches(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s, uuid))
            << uuid.toStdString();
        // 32 bytes need 11 base64 groups of four characters, padding included, which makes 44.
        EXPECT_EQ(secret.size(), 44);
        EXPECT_EQ(QByteArray::fromBase64(secret.toLatin1()).size(), 32);
        seen << device << uuid << secret;
    }
    // 50 rounds of three ids; one repeat would leave fewer than 150.
    EXPECT_EQ(seen.size(), 150);
}

} // namespace
