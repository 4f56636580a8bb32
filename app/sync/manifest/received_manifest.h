#pragma once

#include "app/sync/exchange/wire_json.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <optional>

// One summary of a received manifest: the clock text (or, for an
// annotation, the change time) and fingerprint of one row of the asker's.
// The texts are UTF-8; those read as they stand in the body share its bytes
// instead of copying them (a library's manifest holds one summary a row).
struct ReceivedSummary {
    QByteArray uuid;
    QByteArray hlc;       // absent or not text: empty
    qint64 updatedAt = 0; // annotations; absent or no number: 0, fraction dropped
    std::optional<QByteArray> h;
};

// A manifest request as this device reads it. Its summary lists (one entry
// per row the asker holds, the bulk of the body) are read straight into
// summaries, never built as JSON first; every other member stays JSON in
// head.
struct ReceivedManifest {
    // The body read, kept for the summaries that share its bytes.
    QByteArray body;
    WireJson::Json head = WireJson::Json::object();
    // By kind, in SyncKinds::all()'s order; an absent or null list is empty.
    std::array<QList<ReceivedSummary>, 5> summaries;

    // Throws WireJson::Invalid for a body that is no JSON object, a list
    // that is no array, or a summary that is no object with a text "uuid".
    // Of repeated keys the last one counts, as in any JSON object read here.
    // The summaries may share body's bytes: body owns them (it is no
    // QByteArray::fromRawData).
    static ReceivedManifest parse(const QByteArray &body);
};
