#pragma once

#include "app/common/result.h"

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>

// A highlight or gloss on a paper, anchored to a quoted passage of the
// note's Markdown by the text right before and after it.
struct NoteAnnotation {
    QString uuid;
    QString noteUuid;
    QString quote;
    QString prefix;
    QString suffix;
    // Any name: the reader's highlight colours, "vocab", "phrase", or one it
    // does not know (from a peer, say), which is kept and shown as a plain
    // highlight.
    QString color = defaultColor();
    QString comment; // the user's comment or the AI's explanation
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // "amber"
    static QString defaultColor();
    // color, or the default when it is empty.
    static QString colorOrDefault(const QString &color);

    // The annotation of an annotations row. Fails when uuid or note_uuid is
    // not text; empty texts stay empty, an empty colour reads as the default
    // and missing times as 0.
    static Result<NoteAnnotation> fromRow(const QVariantMap &row);
    // {"uuid", "note_uuid", "quote", "prefix", "suffix", "color", "comment",
    //  "created_at", "updated_at"} in this order, for the reader's page.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const NoteAnnotation &, const NoteAnnotation &) = default;
};
