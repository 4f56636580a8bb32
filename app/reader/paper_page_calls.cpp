/*
 * Turns the reader view's requests into script text for the page and holds the widget-free
 * decisions around them. Outgoing values become JSON and pass through one guarded call. Incoming
 * messages are checked for shape before their payload is read. Drafts get the prefix by which the
 * page later finds their quote again, and picture sources are resolved against the images folder.
 * The gloss rules here mirror those in the page script, so the two must change together.
 */
#include "app/reader/paper_page_calls.h"

#include "app/common/ecma_regex.h"
#include "app/common/tr.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString jsonText(const nlohmann::ordered_json &json)
{
    // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
    // Indent -1 keeps the JSON on one line.
    return QString::fromStdString(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString call(const QString &function, const QString &arguments)
{
    // With function "f" and arguments "1" this gives "window.f && window.f(1);".
    return u"window."_s + function + u" && window."_s + function + u'(' + arguments + u");"_s;
}

nlohmann::ordered_json text(const QString &value)
{
    return value.toStdString();
}

} // namespace

namespace PaperPageCalls {

QString applyAnnotations(const QList<NoteAnnotation> &annotations, bool animate)
{
    // An explicit array makes an empty list dump as []. A default value would dump as null, which
    // the page's Array.isArray test turns away.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NoteAnnotation &annotation : annotations)
        list.push_back(annotation.toJson());
    return call(u"__applyAnnotations"_s, jsonText(list) + (animate ? u", true"_s : u", false"_s));
}

QString showTranslation(const QString &translation, const QString &note)
{
    nlohmann::ordered_json result;
    result["translation"] = text(translation);
    result["note"] = text(note);
    return call(u"__showTranslation"_s, jsonText(result));
}

QString showError(const QString &message)
{
    nlohmann::ordered_json result;
    // The page tests whether the key "error" is present, not its value, so even an empty message
    // counts as an error.
    result["error"] = text(message);
    return call(u"__showTranslation"_s, jsonText(result));
}

QString focusHighlight(const QString &uuid)
{
    return call(u"__focusHighlight"_s, jsonText(text(uuid)));
}

QString removeHighlight(const QString &uuid)
{
    return call(u"__removeHighlight"_s, jsonText(text(uuid)));
}

// The word offsets count UTF-16 units of sentenceText, as script strings do. The page marks a word
// only when wordEnd is greater than wordStart; equal offsets tint the sentence alone.
QString setSpeechHighlight(int sentenceIndex, bool showSentenceTint, const QString &sentenceText, int wordStart,
                           int wordEnd)
{
    nlohmann::ordered_json payload;
    payload["sentenceIndex"] = sentenceIndex;
    payload["showSentenceTint"] = showSentenceTint;
    payload["sentenceText"] = text(sentenceText);
    payload["wordStart"] = wordStart;
    payload["wordEnd"] = wordEnd;
    return call(u"__setSpeechHighlight"_s, jsonText(payload));
}

QString clearSpeechHighlight()
{
    return call(u"__clearSpeechHighlight"_s, QString());
}

} // namespace PaperPageCalls

namespace PaperReaderRules {

QString prefixOf(const QString &text, qsizetype at)
{
    if (at <= 0)
        return {};
    // At 30 the start is 6 and 24 characters are taken; at 10 it is 0 and 10 are taken.
    const qsizetype start = at <= 24 ? 0 : at - 24;
    return text.mid(start, at - start);
}

QList<AnnotationDraft> placedInParagraph(const QString &paragraph, QList<AnnotationDraft> drafts)
{
    QList<AnnotationDraft> placed;
    for (AnnotationDraft &draft : drafts) {
        // indexOf finds an empty quote at 0, so it is ruled out first.
        const qsizetype at = draft.quote.isEmpty() ? -1 : paragraph.indexOf(draft.quote);
        if (at < 0)
            continue;
        draft.prefix = prefixOf(paragraph, at);
        placed << std::move(draft);
    }
    return placed;
}

QString signature(const QList<NoteAnnotation> &annotations)
{
    QStringList parts;
    for (const NoteAnnotation &annotation : annotations)
        parts << annotation.uuid + u':' + QString::number(annotation.updatedAt);
    // The order of the annotations counts: the same set in another order gives another signature.
    // An empty list gives an empty text.
    return parts.join(u'|');
}

QString imageFile(const QString &baseDir, const QString &src)
{
    if (src.isEmpty() || baseDir.isEmpty())
        return {};
    // Decoding comes first so that the path tests see the real separators: "%2Ftmp" is judged as
    // "/tmp".
    const QString decoded = QUrl::fromPercentEncoding(src.toUtf8());
    const QString path = QFileInfo(decoded).isAbsolute() ? decoded : QDir(baseDir).filePath(decoded);
    // Only pictures of the page's own images folder open: a source the page
    // reports is never trusted to name any other file.
    const QString images = QFileInfo(QDir(baseDir).filePath(u"images"_s)).canonicalFilePath();
    // The canonical path has links and ".." resolved and is empty when nothing exists there, so
    // the prefix test compares real locations.
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling such as "images2/a.png" from passing as part of "images".
    if (images.isEmpty() || file.isEmpty() || !file.startsWith(images + u'/') || !QFileInfo(file).isFile())
        return {};
    return file;
}

QString PageMessage::text(const QString &key, const QString &fallback) const
{
    const auto it = payload.constFind(key);
    if (it == payload.constEnd() || it->isNull())
        return fallback;
    return it->toString();
}

std::optional<PageMessage> readPageMessage(const QVariant &body)
{
    if (body.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = body.toMap();
    const QVariant type = map.value(u"type"_s);
    const QVariant payload = map.value(u"payload"_s);
    // A missing field yields an invalid variant, which fails these type tests as well.
    if (type.typeId() != QMetaType::QString || payload.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return PageMessage{type.toString(), payload.toMap()};
}

bool isLangNote(const NoteAnnotation &annotation)
{
    return annotation.color == u"vocab"_s || annotation.color == u"phrase"_s;
}

bool inFilter(const NoteAnnotation &annotation, AnnFilter filter)
{
    switch (filter) {
    case AnnFilter::all:
        return true;
    case AnnFilter::notes:
        return !isLangNote(annotation);
    case AnnFilter::lang:
        return isLangNote(annotation);
    }
    return true;
}

QString badgeOf(const NoteAnnotation &annotation)
{
    if (annotation.color == u"vocab"_s)
        return trPair(u"生词"_s, u"Vocab"_s);
    if (annotation.color == u"phrase"_s)
        return annotation.comment.startsWith(u"[句式]"_s) ? trPair(u"句式"_s, u"Pattern"_s) : trPair(u"搭配"_s, u"Phrase"_s);
    return {};
}

QString shownComment(const QString &comment)
{
    // The "^" ties the match to the start, so a marker later in the comment stays: "[搭配] take
    // part" becomes "take part". The page's gloss card strips the same pattern.
    static const EcmaRegex marker(u"^\\[(?:搭配|句式)\\]\\s*"_s);
    return marker.replaceAll(comment, [](const QRegularExpressionMatch &) { return QString(); });
}

} // namespace PaperReaderRules
