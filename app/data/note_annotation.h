#pragma once

#include "app/common/result.h"

#include <QString>
#include <QStringList>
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
    QString color = defaultColor();
    QString comment; // the user's comment or the AI's explanation
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // "amber"
    static QString defaultColor();
    // The colour names an annotation may carry: the highlight colours
    // "rose", "amber", "coral", "emerald", "teal", "sky", "violet" (AI key
    // points) and the gloss kinds "vocab" and "phrase".
    static const QStringList &colorNames();
    // color when it is one of colorNames(), else the default. The name ends
    // up in the reader's HTML page, so nothing else is ever kept.
    static QString normalizedColor(const QString &color);

    // The annotation of an annotations row. Fails when uuid or note_uuid is
    // not text; empty texts stay empty, a colour outside colorNames() reads
    // as the default and missing times as 0.
    static Result<NoteAnnotation> fromRow(const QVariantMap &row);
    // {"uuid", "note_uuid", "quote", "prefix", "suffix", "color", "comment",
    //  "created_at", "updated_at"} in this order, for the reader's page.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const NoteAnnotation &, const NoteAnnotation &) = default;
};
