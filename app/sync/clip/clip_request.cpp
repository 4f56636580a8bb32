/*
 * Turns the clipper's JSON body into a ClipRequest and renders that as the Markdown document to
 * store. parse rejects a body without usable text, and toMarkdown relies on that when it falls
 * back to the excerpt.
 */
#include "app/sync/clip/clip_request.h"

#include "app/common/tr.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

namespace {

QString _string(const Json &value, const char *key)
{
    if (!value.is_string())
        throw ClipRequest::WrongType(std::string("\"") + key + "\" is not text");
    const std::string &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString _text(const Json &body, const char *key)
{
    const auto found = body.find(key);
    // A missing key and an explicit null both give an empty string; any other type that is not
    // text throws.
    return found == body.end() || found->is_null() ? QString() : _string(*found, key);
}

} // namespace

ClipRequest ClipRequest::parse(const QByteArray &body)
{
    // The last argument turns parse exceptions off, so broken JSON comes back as a discarded
    // value.
    const Json json = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (json.is_discarded())
        throw Refused("bad-json");
    if (!json.is_object())
        throw Refused("bad-body");
    ClipRequest clip;
    clip.title = _text(json, "title");
    clip.markdown = _text(json, "markdown");
    clip.excerpt = _text(json, "excerpt");
    clip.url = _text(json, "url");
    clip.site = _text(json, "site");
    clip.projectUuid = _text(json, "project_uuid");
    if (const auto tags = json.find("tags"); tags != json.end() && !tags->is_null()) {
        if (!tags->is_array())
            throw WrongType("\"tags\" is not a list");
        for (const Json &tag : *tags)
            clip.tags.append(_string(tag, "tags"));
    }
    // A title or link alone is not enough to make a document.
    if (clip.markdown.trimmed().isEmpty() && clip.excerpt.trimmed().isEmpty())
        throw Refused("empty");
    return clip;
}

QString ClipRequest::toMarkdown(const QDateTime &clippedAt) const
{
    const QString heading = title.trimmed();
    QString content = markdown.trimmed();
    const QString source = url.trimmed();
    const QString siteName = site.trimmed();
    if (!heading.isEmpty()) {
        // The title is matched as plain text, whatever characters it holds.
        const QRegularExpression repeated(u"^#\\s+"_s + QRegularExpression::escape(heading) + u"\\s*\\n+"_s);
        // Drops a heading that repeats the title, since the title is written again below. For
        // "Tea", "# Tea\n\nLeaves" becomes "Leaves". The anchor matches only at the very start, so
        // later headings stay.
        content.replace(repeated, QString());
    }
    // Reached only when the markdown was blank, as the pattern above always leaves text behind it.
    if (content.isEmpty())
        content = excerpt.trimmed();

    QString out;
    if (!heading.isEmpty())
        out += u"# "_s + heading + u"\n\n"_s;
    out += content + u'\n';
    QStringList tagWords;
    for (const QString &tag : tags) {
        QString word = tag.trimmed();
        // "##news" becomes "#news", and a tag of only "#" signs is dropped.
        while (word.startsWith(u'#'))
            word.remove(0, 1);
        if (!word.isEmpty())
            tagWords.append(u'#' + word);
    }
    if (!tagWords.isEmpty())
        out += u'\n' + tagWords.join(u' ') + u'\n';

    QStringList footer;
    // A site name without a link adds no source line.
    if (!source.isEmpty() && !siteName.isEmpty())
        footer.append(trPair(u"来源："_s + siteName + u" · [原文]("_s + source + u')',
                             u"Source: "_s + siteName + u" · [Original]("_s + source + u')'));
    else if (!source.isEmpty())
        footer.append(trPair(u"来源：[原文]("_s + source + u')', u"Source: [Original]("_s + source + u')'));
    const QString stamp = clipStamp(clippedAt);
    footer.append(trPair(u"剪藏于 "_s + stamp, u"Clipped on "_s + stamp));
    // The blank line before the rule matters: directly under text, "---" would make that text a
    // heading. Two spaces before the line break keep source and stamp on separate lines.
    out += u"\n---\n"_s + footer.join(u"  \n"_s) + u'\n';
    return out;
}

QString clipStamp(const QDateTime &local)
{
    return local.toString(u"yyyy-MM-dd HH:mm"_s);
}
