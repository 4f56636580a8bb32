#include "app/sync/transport/http_client.h"
#include "app/sync/manifest/manifest_answer_reader.h"

#include <gtest/gtest.h>

using WireJson::Json;

namespace {

// What reading body in pieces of pieceBytes gives: the head, then each
// batch as its kind's give key and its rows (as the tree would read them);
// or the failure.
std::string read(const QByteArray &body, qsizetype pieceBytes, qsizetype batchRows = 2, qint64 cap = 1 << 20)
{
    std::string out;
    try {
        ManifestAnswerReader reader(batchRows, cap, [&out](ManifestAnswerReader::Batch batch) {
            Json rows = Json::array();
            for (const QVariantMap &row : batch.rows)
                rows.push_back(WireJson::fromVariant(row));
            out += std::string(" ") + SyncKinds::of(batch.kind).giveKey + rows.dump();
        });
        for (qsizetype at = 0; at < body.size(); at += pieceBytes)
            reader.feed(QByteArrayView(body).sliced(at, std::min(pieceBytes, body.size() - at)));
        reader.finish();
        std::string needed;
        const auto list = [&needed](const char *key, const PackedTexts &texts) {
            Json list = Json::array();
            for (const QString &text : texts.toList())
                list.push_back(text.toStdString());
            if (!texts.isEmpty())
                needed += std::string(" ") + key + list.dump();
        };
        for (const SyncKind &kind : SyncKinds::all())
            list(kind.needKey, reader.needed(SyncKinds::Index(&kind - SyncKinds::all().data())));
        list("need_media", reader.neededMedia());
        return reader.head().dump() + out + needed;
    } catch (const WireJson::Invalid &error) {
        return std::string("invalid: ") + error.what();
    } catch (const HttpAnswerTooLargeError &) {
        return "too large";
    }
}

} // namespace

// Read whole or a byte at a time, an answer gives the same head and rows,
// batch by batch in the order they came, whatever the members' order, and
// the rows as the tree would give them: strings holding brackets, quotes
// and escapes, numbers, nulls, nested values; the need lists as their
// texts; members no exchange reads are passed over.
TEST(ManifestAnswerReaderTest, PiecesOfAnyLengthReadAsTheWholeAnswer)
{
    const QByteArray body = R"( { "device" : "d1", "give_projects": [ {"uuid":"p1","name":"a } ] \" \\ \u00e9"} ],
        "mesh_peers":[{"peer_id":"x","n":[1,{"k":null}]}], "give":[{"uuid":"n1","tags":["a","b"],"rev":3},
        {"uuid":"n2","duration_ms":-7,"pinned":true,"x":1.5},{"uuid":"n3","doc":null}] , "need":["u1", "u\"2"],
        "give_annotations":[], "give_memory_items": null, "mesh_hlc":"1-0-d", "n":12, "x": {"y":[1,"]"]},
        "need_projects" : [ ], "need_annotations": null, "need_media": ["m é.png"] } )";
    const std::string expected =
        R"({"device":"d1","mesh_peers":[{"peer_id":"x","n":[1,{"k":null}]}],"mesh_hlc":"1-0-d"})"
        R"( give_projects[{"name":"a } ] \" \\ é","uuid":"p1"}])"
        R"( give[{"rev":3,"tags":["a","b"],"uuid":"n1"},{"duration_ms":-7,"pinned":true,"uuid":"n2","x":1.5}])"
        R"( give[{"doc":null,"uuid":"n3"}])"
        R"( need["u1","u\"2"] need_media["m é.png"])";
    for (const qsizetype piece : {body.size(), qsizetype(1), qsizetype(7)}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(read(body, piece), expected);
    }
}

// What is no answer stops reading with the failure; a row or member beyond
// the cap stops it before it is held whole.
TEST(ManifestAnswerReaderTest, WhatIsNoAnswerOrTooLargeStopsReading)
{
    struct Case {
        QByteArray body;
        std::string outcome;
    };
    const QByteArray longRow = R"({"give":[{"uuid":")" + QByteArray(300, 'x') + R"("}]})";
    const QByteArray longMember = R"({"device":")" + QByteArray(300, 'x') + R"("})";
    // Together beyond the cap, each within it.
    const QByteArray longNeeds = R"({"need":[")" + QByteArray(100, 'x') + R"(","x"],"need_media":[")" +
                                 QByteArray(200, 'x') + R"("]})";
    for (const Case &c : {
             Case{"[1]", "invalid: the answer is not a JSON object"},
             Case{R"({"give":[1]})", "invalid: a row of give is not an object"},
             Case{R"({"give":"rows"})", "invalid: give is not an array"},
             Case{R"({"need":[1]})", "invalid: need is not an array of texts"},
             Case{R"({"need_media":{}})", "invalid: need_media is not an array"},
             Case{R"({"give":[{"uuid":}]})", "invalid: a row is not a JSON object"},
             Case{R"({"device":"d")", "invalid: the answer ended before its end"},
             Case{R"({"device":"d"} x)", "invalid: the answer goes on after its end"},
             Case{R"({"device":"d",})", "invalid: the answer is not valid JSON"},
             Case{longRow, "too large"},
             Case{longMember, "too large"},
             Case{longNeeds, "too large"},
         }) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(read(c.body, 5, 2, 256), c.outcome);
    }
}
