/*
 * Edits one table of a TOML file as plain text, without parsing the rest. find locates the table
 * as a half-open range of offsets, and upsert and remove cut the text there, trim both sides and
 * join them again with one blank line. codexBlock builds the text meant for upsert, with escape
 * guarding the path inside its quotes.
 */
#include "app/agents/toml_section.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString _trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString _trimStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

struct Around {
    QString before;
    QString after;
};

// The text after the section is trimmed at its end as well: the result gets
// its one final line feed from the caller, so installing again gives the
// same text instead of growing the file by a line each time.
Around _around(const QString &text, const TomlSection::Span &span)
{
    return {_trimEnd(text.left(span.start)), _trimEnd(_trimStart(text.mid(span.end)))};
}

} // namespace

namespace TomlSection {

QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // One pass over the input, so backslashes added by an escape are not escaped a second
        // time.
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"_s; break;
        case u'"': out += u"\\\""_s; break;
        case u'\b': out += u"\\b"_s; break;
        case u'\t': out += u"\\t"_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\f': out += u"\\f"_s; break;
        case u'\r': out += u"\\r"_s; break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += u"\\u"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
            else
                out += c;
        }
    }
    return out;
}

QString codexBlock(const QString &scriptPath)
{
    return u"[mcp_servers.tessaline]\ncommand = \"python3\"\nargs = [\""_s + escape(scriptPath) + u"\"]\n"_s;
}

std::optional<Span> find(const QString &text)
{
    // The name is escaped so that its dot matches only a dot. A trailing comment after the bracket
    // is accepted, and a header that is itself commented out does not match. The leading \s* may
    // take in blank lines above the header, which _around would trim anyway.
    static const QRegularExpression header(
        uR"(^\s*\[)"_s + QRegularExpression::escape(u"mcp_servers.tessaline"_s) + uR"(\]\s*(?:#.*)?$)"_s,
        QRegularExpression::MultilineOption);
    static const QRegularExpression nextHeader(uR"(^\s*\[[^\]]+\])"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = header.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    Span span{found.capturedStart(), text.size()};
    // Matched on the rest alone, so its beginning counts as a line start.
    const QString rest = text.mid(found.capturedEnd());
    const QRegularExpressionMatch next = nextHeader.match(rest);
    // The match offset counts from the start of rest, so the header's end is added back: a header
    // ending at 40 and a next one at 60 in rest give 100.
    if (next.hasMatch())
        span.end = found.capturedEnd() + next.capturedStart();
    return span;
}

QString upsert(const QString &text, const QString &block)
{
    const std::optional<Span> span = find(text);
    if (!span) {
        // Here block keeps its own ending, whereas the replacing path below trims it and adds one
        // line feed. An empty or blank file becomes just the block.
        const QString trimmed = _trimEnd(text);
        return trimmed.isEmpty() ? block : trimmed + u"\n\n"_s + block;
    }
    const Around around = _around(text, *span);
    QStringList parts;
    if (!around.before.isEmpty())
        parts << around.before;
    parts << _trimEnd(block);
    if (!around.after.isEmpty())
        parts << around.after;
    return parts.join(u"\n\n"_s) + u'\n';
}

QString remove(const QString &text)
{
    const std::optional<Span> span = find(text);
    if (!span)
        return text;
    const Around around = _around(text, *span);
    // Nothing but the section was there, so the result is empty rather than a lone line feed.
    if (around.before.isEmpty() && around.after.isEmpty())
        return {};
    if (!around.before.isEmpty() && !around.after.isEmpty())
        return around.before + u"\n\n"_s + around.after + u'\n';
    return (around.before.isEmpty() ? around.after : around.before) + u'\n';
}

} // namespace TomlSection
