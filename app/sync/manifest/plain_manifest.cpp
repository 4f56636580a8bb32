/*
 * Walks the body once with a single cursor and fills the summary lists without building JSON for
 * them. readPlainManifest runs a PlainReader, whose read() takes the outer object and hands each
 * name to member(); that either fills a list through entry() or passes one whole value to the JSON
 * parser. The helpers share m_at, move it forward and return false at what they do not expect.
 * That false travels up to an empty result, so a half-filled manifest is not handed out.
 */
#include "app/sync/manifest/plain_manifest.h"

#include "app/sync/manifest/manifest_keys.h"

#include <string_view>

using WireJson::Json;
using namespace ManifestKeys;

namespace {

// The text where it stands in the body, which the manifest keeps: no copy
// of it.
QByteArray _shared(std::string_view text)
{
    // The result neither owns the bytes nor ends in a zero byte: it holds only as long as the
    // body's buffer, and must be read by its size.
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

// Reads one body, front to back.
class PlainReader {
public:
    // The cursor points into the caller's body, which must outlive the reader.
    explicit PlainReader(const QByteArray &body)
        : m_body(body)
        , m_at(body.cbegin())
        , m_end(body.cend())
    {
    }

    std::optional<ReceivedManifest> read()
    {
        ReceivedManifest manifest;
        // This takes a share of the same buffer, not a copy of its bytes, so the texts cut out
        // through m_at lie in memory that the manifest keeps alive.
        manifest.body = m_body;
        space();
        if (!take('{'))
            return std::nullopt;
        space();
        // Past this test a member must follow, here and after each comma, so a trailing comma
        // fails for want of an opening quote.
        if (!take('}')) {
            do {
                space();
                std::string_view key;
                if (!plainText(key))
                    return std::nullopt;
                space();
                if (!take(':'))
                    return std::nullopt;
                space();
                if (!member(manifest, key))
                    return std::nullopt;
                space();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        space();
        // Anything but white space after the closing brace refuses the body.
        if (m_at != m_end)
            return std::nullopt;
        return manifest;
    }

private:
    bool member(ReceivedManifest &manifest, std::string_view key)
    {
        const int kind = kindOf(key);
        if (kind < 0) {
            const char *start = m_at;
            if (!skipValue())
                return false;
            // skipValue only finds the end, so the parser gets exactly that slice. With exceptions
            // off a bad value comes back discarded: 12x is skipped as one value and refused here.
            Json value = Json::parse(start, m_at, nullptr, false);
            if (value.is_discarded())
                return false;
            manifest.head[std::string(key)] = std::move(value);
            return true;
        }
        QList<ReceivedSummary> &list = manifest.summaries[size_t(kind)];
        // A repeated list replaces the earlier one, so the last counts, as the assignment to head
        // does for other names.
        list.clear();
        if (!take('['))
            return false; // null, or no list: the full reading tells which
        space();
        if (take(']'))
            return true;
        do {
            space();
            // The entry is filled in place; the reference holds until the next emplace_back, which
            // may move the list.
            ReceivedSummary &summary = list.emplace_back();
            if (!entry(summary))
                return false;
            space();
        } while (take(','));
        return take(']');
    }

    bool entry(ReceivedSummary &summary)
    {
        if (!take('{'))
            return false;
        space();
        if (take('}'))
            return false; // no uuid: the full reading names the fault
        bool hasUuid = false;
        do {
            space();
            std::string_view key;
            if (!plainText(key))
                return false;
            space();
            if (!take(':'))
                return false;
            space();
            // A member of another name may hold text, which is read and dropped. A number is taken
            // for the change time alone, and null, true or a nested value fails the whole reading.
            const Member member = memberOf(key);
            if (m_at != m_end && *m_at == '"') {
                std::string_view text;
                if (!plainText(text))
                    return false;
                if (member == Member::Uuid) {
                    summary.uuid = _shared(text);
                    hasUuid = true;
                } else if (member == Member::Hlc) {
                    summary.hlc = _shared(text);
                } else if (member == Member::H) {
                    summary.h = _shared(text);
                } else if (member == Member::UpdatedAt) {
                    // A text is no number and counts as 0, also over a number read earlier under
                    // the same name.
                    summary.updatedAt = 0;
                }
            } else {
                qint64 number = 0;
                if (member != Member::UpdatedAt || !wholeNumber(number))
                    return false;
                summary.updatedAt = number;
            }
            space();
        } while (take(','));
        return hasUuid && take('}');
    }

    void space()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool take(char c)
    {
        // Nothing is consumed on a mismatch, so a caller can try one character and then another at
        // the same place.
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // A string of printable ASCII without escapes; text is its inside.
    bool plainText(std::string_view &text)
    {
        if (!take('"'))
            return false;
        const char *start = m_at;
        while (m_at != m_end && *m_at != '"') {
            // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
            // it is unsigned they fail the second. With no escapes allowed, the bytes between the
            // quotes are the text itself.
            if (*m_at < 0x20 || *m_at > 0x7e || *m_at == '\\')
                return false;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        text = std::string_view(start, size_t(m_at - start));
        ++m_at;
        return true;
    }

    // A whole number of at most 18 digits, no fraction or exponent.
    bool wholeNumber(qint64 &number)
    {
        const bool negative = take('-');
        const char *start = m_at;
        number = 0;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            number = number * 10 + (*m_at++ - '0');
        const qsizetype digits = m_at - start;
        // No digits means a lone minus or a value such as null. JSON allows no leading zero, so 0
        // passes and 07 does not.
        if (digits == 0 || digits > 18 || (digits > 1 && *start == '0'))
            return false;
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E'))
            return false;
        if (negative)
            number = -number;
        return true;
    }

    static bool isDelimiter(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    // Moves past one value without reading it: strings, escapes and
    // nesting are followed so that the value's end is found; the JSON
    // parser then judges the value itself.
    bool skipValue()
    {
        if (m_at == m_end)
            return false;
        // A bare value runs to the next delimiter and may be empty, as after a colon followed by a
        // comma; the parser then refuses the empty slice.
        if (*m_at != '"' && *m_at != '{' && *m_at != '[') {
            while (m_at != m_end && !isDelimiter(*m_at))
                ++m_at;
            return true;
        }
        // A string leaves the depth at 0 and ends after one pass. For {"a":[1]} the depth goes 1,
        // 2, 1, 0. Brackets are counted without regard to their sort, so a mismatched pair is left
        // to the parser.
        int depth = 0;
        do {
            if (m_at == m_end)
                return false;
            const char c = *m_at++;
            if (c == '"') {
                // An escape is stepped over as two characters, so an escaped quote does not end
                // the string; the test against m_end keeps the step inside the body.
                while (m_at != m_end && *m_at != '"')
                    m_at += (*m_at == '\\' && m_at + 1 != m_end) ? 2 : 1;
                if (m_at == m_end)
                    return false;
                ++m_at;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            }
        } while (depth > 0);
        return true;
    }

    const QByteArray &m_body;
    const char *m_at;
    const char *m_end;
};

} // namespace

std::optional<ReceivedManifest> readPlainManifest(const QByteArray &body)
{
    return PlainReader(body).read();
}
