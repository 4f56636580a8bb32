/*
 * Computes what an exchange compares: a fingerprint for each row kind, the order of two versions,
 * and the media files a note refers to. A fingerprint joins the plain texts of chosen fields in a
 * fixed order and hashes them, so devices agree only while fields, order and text forms are the
 * same on both. The comparisons fall back on it when clocks or change times are equal. The
 * functions work on the values they are given and do not read the store.
 */
#include "app/sync/exchange/row_versions.h"

#include "app/common/media_extensions.h"
#include "app/data/store/hlc.h"
#include "app/data/store/ids.h"
#include "app/data/store/row_values.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace RowVersions {

namespace {

const QChar separator(0x0001);

// The plain text form of a stored value: integers in decimal, null as empty.
QString _plain(const QVariant &value)
{
    if (RowValues::isAbsent(value))
        return {};
    if (const std::optional<qint64> whole = RowValues::wholeNumber(value))
        return QString::number(*whole);
    return value.toString();
}

QString _fields(const QVariantMap &row, std::initializer_list<const char16_t *> columns)
{
    // A missing or null column still adds an empty part, so a value cannot slide into its
    // neighbour's place: a title "a" without excerpt differs from an excerpt "a" without title.
    QStringList parts;
    for (const char16_t *column : columns)
        parts.append(_plain(row.value(QString::fromUtf16(column))));
    return parts.join(separator);
}

QString _sortedTags(const QVariant &value)
{
    QStringList tags;
    for (const QVariant &tag : value.toList())
        tags.append(tag.toString());
    // Tag order does not count: "b", "a" and "a", "b" both give "a,b". QString's < compares code
    // units, so the locale has no influence.
    std::sort(tags.begin(), tags.end());
    return tags.join(u',');
}

QString _text(const QVariantMap &row, const QString &column)
{
    return _plain(row.value(column));
}

int _sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

} // namespace

QString rowFingerprint(const QVariantMap &note)
{
    QString text = _fields(note, {u"kind", u"title", u"excerpt", u"text", u"doc", u"content", u"pinned", u"audio",
                                  u"duration_ms", u"deleted_at"});
    text += separator + _sortedTags(note.value(u"tags"_s));
    // From here on a field joins the text only when it is set to something other than its default,
    // so a note without the column and one naming the default hash alike. The prefixes keep one
    // such field from passing for another.
    if (const QString space = _text(note, u"project_uuid"_s); !space.isEmpty())
        text += separator + u"p:"_s + space;
    if (const QString format = _text(note, u"doc_format"_s); !format.isEmpty() && format != u"markdown"_s)
        text += separator + u"df:"_s + format;
    if (const QString status = _text(note, u"memo_status"_s); !status.isEmpty() && status != u"active"_s)
        text += separator + u"ms:"_s + status;
    return stableHash(text);
}

QString projectFingerprint(const QVariantMap &space)
{
    QString text = _fields(space, {u"name", u"brief", u"status", u"main_doc_uuid", u"workspace_path", u"deleted_at"});
    if (const QString parent = _text(space, u"parent_uuid"_s); !parent.isEmpty())
        text += separator + u"parent:"_s + parent;
    return stableHash(text);
}

QString memorySceneFingerprint(const QVariantMap &scene)
{
    QString text =
        _fields(scene, {u"name", u"slug", u"category", u"icon", u"summary", u"sort_order", u"deleted_at"});
    if (const QString mbti = _text(scene, u"mbti"_s); !mbti.isEmpty())
        text += separator + u"m:"_s + mbti;
    return stableHash(text);
}

QString memoryItemFingerprint(const QVariantMap &card)
{
    return stableHash(_fields(card, {u"scene_uuid", u"kind", u"title", u"content", u"rationale", u"source",
                                     u"source_note_uuid", u"status", u"superseded_by", u"pinned", u"deleted_at"}));
}

QString annotationFingerprint(const QVariantMap &annotation)
{
    return stableHash(
        _fields(annotation, {u"note_uuid", u"quote", u"prefix", u"suffix", u"color", u"comment", u"deleted_at"}));
}

// The left clock is parsed first, so two different unparsable texts give -1 whichever way round
// they are passed.
int compareVersions(const QString &a, const std::optional<QString> &ah, const QString &b,
                    const std::optional<QString> &bh)
{
    const std::optional<Hlc> left = Hlc::parse(a);
    if (!left)
        return -1;
    // The same text is the same clock: a library compared with an unchanged
    // peer parses each clock once.
    if (a != b) {
        const std::optional<Hlc> right = Hlc::parse(b);
        if (!right)
            return 1;
        if (const int order = left->compareTo(*right); order != 0)
            return order < 0 ? -1 : 1;
    }
    if (!ah || !bh)
        return 0;
    // On equal clocks "b2" against "a9" gives 1, and -1 on the device that holds them the other
    // way round, so both settle on the same copy.
    return _sign(QString::compare(*ah, *bh, Qt::CaseSensitive));
}

int compareAnnotationVersions(qint64 a, const QString &ah, qint64 b, const std::optional<QString> &bh)
{
    // The fingerprint counts only on equal times: 100 against 90 gives 1 whatever the content.
    if (a != b)
        return _sign(a - b);
    if (!bh)
        return 0;
    return _sign(QString::compare(ah, *bh, Qt::CaseSensitive));
}

QStringList mediaNamesOf(const QVariantMap &note)
{
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QString &name) {
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    };
    const QVariant audio = note.value(u"audio"_s);
    if (RowValues::isText(audio))
        add(audio.toString());

    const QVariant doc = note.value(u"doc"_s);
    if (RowValues::isText(doc) && !doc.toString().isEmpty()) {
        // With exceptions turned off, malformed JSON gives a discarded value that is no object, so
        // the blocks are skipped while the audio and the Markdown images still count.
        const nlohmann::json parsed = nlohmann::json::parse(doc.toString().toStdString(), nullptr, false);
        if (parsed.is_object() && parsed.contains("b") && parsed["b"].is_array()) {
            for (const nlohmann::json &block : parsed["b"]) {
                if (!block.is_object())
                    continue;
                for (const char *key : {"r", "i"}) {
                    const auto found = block.find(key);
                    if (found != block.end() && found->is_string())
                        add(QString::fromStdString(found->get<std::string>()));
                }
            }
        }
    }

    const QVariant content = note.value(u"content"_s);
    if (RowValues::isText(content) && content.toString().contains(u"!["_s)) {
        static const QRegularExpression image(u"!\\[[^\\]]*\\]\\(([^)]+)\\)"_s);
        for (auto it = image.globalMatch(content.toString()); it.hasNext();) {
            const QString target = it.next().captured(1).trimmed();
            if (target.startsWith(u"http"_s))
                continue;
            // The target "images/cat.png" adds "cat.png". Without a slash lastIndexOf gives -1,
            // and the whole target is taken from position 0.
            add(target.mid(target.lastIndexOf(u'/') + 1));
        }
    }
    return names;
}

std::optional<qint64> truncatedNumber(const QVariant &value)
{
    if (const std::optional<qint64> whole = RowValues::wholeNumber(value))
        return whole;
    if (RowValues::isAbsent(value) || value.typeId() != QMetaType::Double)
        return std::nullopt;
    // Truncation goes towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    const double number = std::trunc(value.toDouble());
    // Converting NaN, infinity or a double beyond the integer's range is undefined, so these are
    // refused before the cast. Up to this bound, 2^53, a double holds every whole number exactly.
    if (!std::isfinite(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

bool isMediaName(const QString &name)
{
    // Two dots refuse a name wherever they stand: "a..b.png" fails just as "../b.png" does.
    if (name.isEmpty() || name == u"."_s || name.contains(u'/') || name.contains(u".."_s) ||
        !MediaExtensions::isMedia(name))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace RowVersions
