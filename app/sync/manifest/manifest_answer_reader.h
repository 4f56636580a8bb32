#pragma once

#include "app/sync/exchange/sync_kinds.h"
#include "app/sync/exchange/wire_json.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>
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
// than the route carries. A body that is no JSON object, or a give list
// that is no array of objects, throws WireJson::Invalid.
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

    // The members other than the give lists, in the order they came.
    const WireJson::Json &head() const { return m_head; }

private:
    enum class State { BeforeObject, BeforeKey, InKey, AfterKey, BeforeValue, InValue, AfterValue,
                       BeforeRow, InRow, AfterRow, Done };

    void keyEnded();
    void valueEnded();
    void rowEnded();
    void flushRows();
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
    Batch m_batch{SyncKinds::Notes, {}};
};
