#include "app/sync/exchange/packed_texts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Texts of any length (around the lengths where their length takes a
// second byte) and of any characters come back as they went in, in slices
// of any size, and hold about their own bytes.
TEST(PackedTextsTest, TextsComeBackInOrderInSlicesOfAnySize)
{
    const QStringList texts{u""_s,           u"a"_s,          QString(127, u'x'), QString(128, u'y'),
                            QString(300, u'z'), u"é 名 😀"_s, QString(20000, u'w')};
    PackedTexts packed;
    qsizetype utf8 = 0;
    for (const QString &text : texts) {
        packed.append(text.toUtf8());
        utf8 += text.toUtf8().size();
    }
    EXPECT_EQ(packed.size(), texts.size());
    EXPECT_LE(packed.bytes(), utf8 + 3 * texts.size());
    EXPECT_EQ(packed.toList(), texts);
    for (const qsizetype slice : {1, 2, 3, 100}) {
        SCOPED_TRACE(slice);
        QStringList read;
        for (PackedTexts::Reader reader(packed); !reader.atEnd();) {
            const QStringList next = reader.next(slice);
            EXPECT_LE(next.size(), slice);
            read += next;
        }
        EXPECT_EQ(read, texts);
    }
    EXPECT_TRUE(PackedTexts().toList().isEmpty());
    EXPECT_TRUE(PackedTexts::Reader(PackedTexts()).atEnd());
}
