#pragma once

#include "app/sync/exchange/packed_texts.h"
#include "app/sync/exchange/sync_kinds.h"
#include "app/sync/exchange/wire_json.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>

// Reads a manifest answer as it arrives, piece by piece: the rows of its
// give lists come out in batches while the rest is still on its way, and
// every other member is kept as JSON. Members may come in any order; the
// rows of each list are handed on in their order, lists as they come.
//
// What is held at once is one batch of rows and one member's text: a row
// or member whose text goes beyond the cap stops reading with
// HttpAnswerTooLargeError, so a peer cannot make this device hold more
// than the route carries. The members that carry no rows are held as JSON
// within a small cap of their own, the need lists packed (PackedTexts)
// within the cap all together, and members this device does not read are
// passed over unheld: their JSON tree would weigh many times their text. A
// body that is no JSON object, a give list that is no array of objects or
// a need list that is no array of texts throws WireJson::Invalid.
class ManifestAnswerReader {
public:
    struct Batch {
        SyncKinds::Index kind;
        QList<QVariantMap> rows;
    };
    using BatchReady = std::function<void(Batch batch)>;

    ManifestAnswerReader(qsizetype batchRows, qint64 capBytes, BatchReady ready);

    // The next piece of the body: each full batch goes to ready on the way.
    void feed(QByteArrayView piece);
    // After the last piece: hands on the last rows; throws WireJson::Invalid
    // when the answer ended before its object did.
    void finish();

    // The members read other than the give and need lists, in the order
    // they came.
    const WireJson::Json &head() const { return m_head; }
    // The uuids of a kind's need list, and the names of "need_media".
    const PackedTexts &needed(SyncKinds::Index kind) const { return m_needed[size_t(kind)]; }
    const PackedTexts &neededMedia() const { return m_neededMedia; }

    // The cap of one member held as JSON.
    static constexpr qint64 headMemberBytes = 1024 * 1024;

private:
    enum class State { BeforeObject, BeforeKey, InKey, AfterKey, BeforeValue, InValue, AfterValue,
                       BeforeRow, InRow, AfterRow, Done };

    void keyEnded();
    void valueEnded();
    void rowEnded();
    void flushRows();
    void textEnded();
    // Adds bytes of the text being read, within the cap.
    void keep(QByteArrayView bytes);

    qsizetype m_batchRows;
    qint64 m_cap;
    BatchReady m_ready;
    State m_state = State::BeforeObject;
    WireJson::Json m_head = WireJson::Json::object();

    // The text of the key, value or row being read.
    QByteArray m_text;
    QByteArray m_key;
    // Within a value or row: open brackets, inside a string, after a backslash.
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_scalar = false; // a value that is no string, object or array
    bool m_afterComma = false; // a comma came and no member or row after it yet
    std::optional<SyncKinds::Index> m_rowsOf; // the give list being read
    PackedTexts *m_textsOf = nullptr;         // the need list being read
    bool m_skipped = false;                   // a member not read, passed over
    std::array<PackedTexts, 5> m_needed;
    PackedTexts m_neededMedia;
    qint64 m_neededBytes = 0;
    Batch m_batch{SyncKinds::Notes, {}};
};
