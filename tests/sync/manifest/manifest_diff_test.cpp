#include "app/data/notes/annotation_store.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/manifest/manifest_diff.h"
#include "app/sync/exchange/sync_kinds.h"
#include "tests/data/open_store_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

namespace {

// A row held here ("" for none) and the asker's summary of its uuid (hlc
// "" for none sent); h "=" stands for the row's own fingerprint here.
struct Case {
    const char *name;
    const char *local;
    const char *theirs;
    const char *theirH;
    const char *expected; // "give", "need" or "none"
};

const Case noteCases[] = {
    {"same version", "1765000000000-0001-a", "1765000000000-0001-a", "=", "none"},
    {"same clock, no fingerprint sent", "1765000000000-0001-a", "1765000000000-0001-a", nullptr, "none"},
    {"newer here", "1765000000000-0002-a", "1765000000000-0001-b", "=", "give"},
    {"newer there", "1765000000000-0001-a", "1765000000001-0000-b", "=", "need"},
    {"same clock, greater fingerprint here", "1765000000000-0001-a", "1765000000000-0001-a", "0", "give"},
    {"same clock, greater fingerprint there", "1765000000000-0001-a", "1765000000000-0001-a", "~", "need"},
    {"the same unparsable clock", "not-a-clock", "not-a-clock", "=", "need"},
    {"the same clock of 16 digits", "1765000000000000-0001-a", "1765000000000000-0001-a", "=", "none"},
    {"the same clock beyond the bounds", "9999999999999999-0001-a", "9999999999999999-0001-a", "=", "need"},
    {"held here only", "1765000000000-0001-a", nullptr, nullptr, "give"},
    {"held there only", nullptr, "1765000000000-0001-b", "x", "need"},
};

class ManifestDiffTest : public OpenStoreFixture {
protected:
    // A note here in the version of hlc; its uuid.
    QString noteWithClock(const QString &hlc, int i)
    {
        const QString uuid = wait(db().createDoc(u"# Note %1\n\nBody"_s.arg(i))).uuid;
        execute(u"UPDATE notes SET hlc = ? WHERE uuid = ?"_s, {hlc, uuid});
        return uuid;
    }

    QString fingerprintOf(const QString &uuid)
    {
        return SyncKinds::of(SyncKinds::Notes).fingerprint(*wait(SyncRows::rowByUuid(db(), uuid)));
    }

    // The notes' lists of the diff of the manifest body, as text.
    std::string notesDiffOf(const QByteArray &body)
    {
        const ManifestDiff diff = wait(ManifestDiff::compute(db(), ReceivedManifest::parse(body)));
        return "give " + diff.give(SyncKinds::Notes).toList().join(u',').toStdString() + " need " +
               diff.need(SyncKinds::Notes).toList().join(u',').toStdString();
    }
};

} // namespace

// Each row held on both sides is given, needed or left as the order of
// versions says; the same manifest read on either reading path (a plain
// body, or one with an escape) gives the same lists.
TEST_F(ManifestDiffTest, EachRowIsGivenOrNeededAsItsVersionsOrderThem)
{
    QStringList give, need;
    QStringList summaries;
    int i = 0;
    for (const Case &c : noteCases) {
        ++i;
        const QString uuid = c.local ? noteWithClock(QString::fromLatin1(c.local), i)
                                     : u"00000000-0000-4000-8000-%1"_s.arg(i, 12, 10, QChar(u'0'));
        if (c.theirs) {
            QString summary = u"{\"uuid\":\"%1\",\"hlc\":\"%2\""_s.arg(uuid, QString::fromLatin1(c.theirs));
            if (c.theirH) {
                const QString h = qstrcmp(c.theirH, "=") == 0 ? fingerprintOf(uuid) : QString::fromLatin1(c.theirH);
                summary += u",\"h\":\"%1\""_s.arg(h);
            }
            summaries << summary + u'}';
        }
        if (qstrcmp(c.expected, "give") == 0)
            give << uuid;
        else if (qstrcmp(c.expected, "need") == 0)
            need << uuid;
    }
    // A uuid sent twice counts by its last summary.
    const QString twice = noteWithClock(u"1765000000000-0001-a"_s, ++i);
    summaries << u"{\"uuid\":\"%1\",\"hlc\":\"1765000000009-0001-b\"}"_s.arg(twice)
              << u"{\"uuid\":\"%1\",\"hlc\":\"1765000000000-0001-a\",\"h\":\"%2\"}"_s.arg(twice, fingerprintOf(twice));
    // Rows held here only are given in store order, then the needed rows
    // held on both sides, then those held there only.
    QStringList needHeld, needThere;
    for (const QString &uuid : std::as_const(need))
        (uuid.startsWith(u"00000000-"_s) ? needThere : needHeld) << uuid;
    const std::string expected =
        "give " + give.join(u',').toStdString() + " need " + (needHeld + needThere).join(u',').toStdString();

    const QString notes = summaries.join(u',');
    const QByteArray plain = u"{\"device\":\"d\",\"notes\":[%1]}"_s.arg(notes).toUtf8();
    const QByteArray escaped = u"{\"device\":\"\\u0064\",\"notes\":[%1]}"_s.arg(notes).toUtf8();
    EXPECT_EQ(notesDiffOf(plain), expected);
    EXPECT_EQ(notesDiffOf(escaped), expected);
}

// Annotations order by change time, then fingerprint.
TEST_F(ManifestDiffTest, AnnotationsAreOrderedByChangeTime)
{
    const QString note = wait(db().createDoc(u"# Doc\n\nBody"_s)).uuid;
    AnnotationDraft draft;
    draft.noteUuid = note;
    draft.quote = u"Body"_s;
    const QString uuid = wait(AnnotationStore::upsertAnnotation(db(), draft)).uuid;
    execute(u"UPDATE annotations SET updated_at = 5000 WHERE uuid = ?"_s, {uuid});
    const QString h = SyncKinds::of(SyncKinds::Annotations).fingerprint(*wait(SyncRows::annotationRowByUuid(db(), uuid)));
    const struct {
        qint64 at;
        QString h;
        const char *expected;
    } cases[] = {
        {5000, h, "none"}, {5000, QString(), "none"}, {4999, h, "give"}, {5001, h, "need"}, {5000, u"0"_s, "give"},
        {5000, u"~"_s, "need"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        SCOPED_TRACE(c.h.toStdString());
        QString summary = u"{\"uuid\":\"%1\",\"updated_at\":%2"_s.arg(uuid).arg(c.at);
        if (!c.h.isEmpty())
            summary += u",\"h\":\"%1\""_s.arg(c.h);
        const QByteArray body = u"{\"annotations\":[%1}]}"_s.arg(summary).toUtf8();
        const ManifestDiff diff = wait(ManifestDiff::compute(db(), ReceivedManifest::parse(body)));
        const QStringList none;
        const QStringList mine{uuid};
        EXPECT_EQ(diff.give(SyncKinds::Annotations).toList(), qstrcmp(c.expected, "give") == 0 ? mine : none);
        EXPECT_EQ(diff.need(SyncKinds::Annotations).toList(), qstrcmp(c.expected, "need") == 0 ? mine : none);
    }
}
