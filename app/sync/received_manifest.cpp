#include "app/sync/received_manifest.h"

#include "app/sync/row_versions.h"
#include "app/sync/sync_kinds.h"

#include <string_view>
#include <vector>

using WireJson::Json;

namespace {

const char *const notAnObject = "body is not a JSON object";

// The members of a summary that are read; any other is passed over.
enum class Member { Uuid, Hlc, H, UpdatedAt, Other };

Member _memberOf(std::string_view key)
{
    if (key == "uuid")
        return Member::Uuid;
    if (key == "hlc")
        return Member::Hlc;
    if (key == "h")
        return Member::H;
    if (key == "updated_at")
        return Member::UpdatedAt;
    return Member::Other;
}

int _kindOf(std::string_view key)
{
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        if (key == SyncKinds::all()[k].rowsKey)
            return int(k);
    }
    return -1;
}

// Takes the parser's events of one JSON text. Depth 1 is the manifest
// object; a summary list is open at depth 2 and one of its entries at
// depth 3. A value nested inside an entry's member is passed over whole.
class ManifestEvents : public nlohmann::json_sax<Json> {
public:
    explicit ManifestEvents(ReceivedManifest &out)
        : m_out(out)
    {
    }

    // The Invalid text of the first fault found.
    const std::string &failure() const { return m_failure; }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool value) override { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t &) override { return scalar(Json(value)); }
    bool binary(binary_t &) override { return fail(notAnObject); }

    bool string(string_t &value) override
    {
        if (inEntry() && m_skipped == 0) {
            const QString text = QString::fromStdString(value);
            switch (m_member) {
            case Member::Uuid:
                m_entry.uuid = text;
                m_hasUuid = true;
                return true;
            case Member::Hlc:
                m_entry.hlc = text;
                return true;
            case Member::H:
                m_entry.h = text;
                return true;
            case Member::UpdatedAt:
            case Member::Other:
                break;
            }
        }
        return scalar(Json(std::move(value)));
    }

    bool key(string_t &key) override
    {
        if (m_skipped > 0)
            return true;
        if (m_depth == 1) {
            m_key = std::move(key);
            m_pendingKind = _kindOf(m_key);
        } else if (inEntry()) {
            m_member = _memberOf(key);
        } else {
            m_key = std::move(key);
        }
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (m_skipped > 0 || inEntry())
            return skipOne();
        if (m_depth == 0) {
            m_depth = 1;
            return true;
        }
        if (inList()) {
            m_entry = ReceivedSummary();
            m_hasUuid = false;
            m_depth = 3;
            return true;
        }
        return open(Json::object());
    }

    bool end_object() override
    {
        if (m_skipped > 0)
            return endSkipped();
        if (inEntry()) {
            if (!m_hasUuid)
                return fail(std::string("a summary of ") + SyncKinds::all()[size_t(m_kind)].rowsKey + " has no uuid");
            m_out.summaries[size_t(m_kind)].append(std::move(m_entry));
            m_depth = 2;
            return true;
        }
        return close();
    }

    bool start_array(std::size_t) override
    {
        if (m_skipped > 0 || inEntry())
            return skipOne();
        if (m_depth == 0)
            return fail(notAnObject);
        if (inList())
            return fail(std::string("a summary of ") + SyncKinds::all()[size_t(m_kind)].rowsKey + " has no uuid");
        if (m_depth == 1 && m_pendingKind >= 0) {
            m_kind = m_pendingKind;
            m_out.summaries[size_t(m_kind)].clear();
            m_depth = 2;
            return true;
        }
        return open(Json::array());
    }

    bool end_array() override
    {
        if (m_skipped > 0)
            return endSkipped();
        if (inList()) {
            m_kind = -1;
            m_depth = 1;
            return true;
        }
        return close();
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return fail(notAnObject);
    }

private:
    bool inList() const { return m_kind >= 0 && m_depth == 2; }
    bool inEntry() const { return m_kind >= 0 && m_depth == 3; }

    bool fail(std::string text)
    {
        if (m_failure.empty())
            m_failure = std::move(text);
        return false;
    }

    // A value that is no text in an entry's member, or any value elsewhere.
    bool scalar(Json value)
    {
        if (m_skipped > 0)
            return true;
        if (m_depth == 0)
            return fail(notAnObject);
        if (inEntry()) {
            memberWithout(&value);
            return true;
        }
        if (inList())
            return fail(std::string("a summary of ") + SyncKinds::all()[size_t(m_kind)].rowsKey + " has no uuid");
        if (m_depth == 1 && m_pendingKind >= 0) {
            if (!value.is_null())
                return fail(m_key + " is not an array");
            m_out.summaries[size_t(m_pendingKind)].clear();
            return true;
        }
        place() = std::move(value);
        return true;
    }

    // The member being read holds no text: value, or a nested array or
    // object when null.
    void memberWithout(const Json *value)
    {
        switch (m_member) {
        case Member::Uuid:
            m_hasUuid = false;
            break;
        case Member::Hlc:
            m_entry.hlc.clear();
            break;
        case Member::H:
            m_entry.h.reset();
            break;
        case Member::UpdatedAt:
            m_entry.updatedAt = value ? RowVersions::truncatedNumber(WireJson::toVariant(*value)).value_or(0) : 0;
            break;
        case Member::Other:
            break;
        }
    }

    bool skipOne()
    {
        ++m_skipped;
        return true;
    }

    bool endSkipped()
    {
        if (--m_skipped == 0)
            memberWithout(nullptr);
        return true;
    }

    // Where the next value of a member kept as JSON goes.
    Json &place()
    {
        if (m_open.empty())
            return m_out.head[m_key];
        Json &container = *m_open.back();
        if (container.is_array()) {
            container.push_back(Json());
            return container.back();
        }
        return container[m_key];
    }

    bool open(Json container)
    {
        if (m_depth == 1 && m_pendingKind >= 0)
            return fail(m_key + " is not an array");
        Json &slot = place();
        slot = std::move(container);
        m_open.push_back(&slot);
        ++m_depth;
        return true;
    }

    bool close()
    {
        if (m_depth == 1) {
            m_depth = 0;
            return true;
        }
        m_open.pop_back();
        --m_depth;
        return true;
    }

    ReceivedManifest &m_out;
    std::string m_failure;
    int m_depth = 0;
    std::string m_key;      // of the member whose value comes next
    int m_pendingKind = -1; // the summary list that key names, if any
    int m_kind = -1;        // the summary list being read
    ReceivedSummary m_entry;
    bool m_hasUuid = false;
    Member m_member = Member::Other;
    int m_skipped = 0;          // containers open inside an entry's member
    std::vector<Json *> m_open; // the containers of head being built, innermost last
};

QString _latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Reads a manifest of the plain shape every device writes: names and
// summary texts of printable ASCII without escapes, whole numbers, and
// any member outside the summary lists as one value that the JSON parser
// reads on its own. Gives up (nothing) at anything else, and the whole
// body is then read as any JSON text; so it never accepts a body that
// text would refuse, and reads what it accepts the same way.
class PlainReader {
public:
    explicit PlainReader(const QByteArray &body)
        : m_at(body.cbegin())
        , m_end(body.cend())
    {
    }

    std::optional<ReceivedManifest> read()
    {
        ReceivedManifest manifest;
        space();
        if (!take('{'))
            return std::nullopt;
        space();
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
        if (m_at != m_end)
            return std::nullopt;
        return manifest;
    }

private:
    bool member(ReceivedManifest &manifest, std::string_view key)
    {
        const int kind = _kindOf(key);
        if (kind < 0) {
            const char *start = m_at;
            if (!skipValue())
                return false;
            Json value = Json::parse(start, m_at, nullptr, false);
            if (value.is_discarded())
                return false;
            manifest.head[std::string(key)] = std::move(value);
            return true;
        }
        QList<ReceivedSummary> &list = manifest.summaries[size_t(kind)];
        list.clear();
        if (!take('['))
            return false; // null, or no list: the full reading tells which
        space();
        if (take(']'))
            return true;
        do {
            space();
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
            const Member member = _memberOf(key);
            if (m_at != m_end && *m_at == '"') {
                std::string_view text;
                if (!plainText(text))
                    return false;
                if (member == Member::Uuid) {
                    summary.uuid = _latin1(text);
                    hasUuid = true;
                } else if (member == Member::Hlc) {
                    summary.hlc = _latin1(text);
                } else if (member == Member::H) {
                    summary.h = _latin1(text);
                } else if (member == Member::UpdatedAt) {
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
        if (*m_at != '"' && *m_at != '{' && *m_at != '[') {
            while (m_at != m_end && !isDelimiter(*m_at))
                ++m_at;
            return true;
        }
        int depth = 0;
        do {
            if (m_at == m_end)
                return false;
            const char c = *m_at++;
            if (c == '"') {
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

    const char *m_at;
    const char *m_end;
};

} // namespace

ReceivedManifest ReceivedManifest::parse(const QByteArray &body)
{
    if (std::optional<ReceivedManifest> plain = PlainReader(body).read())
        return std::move(*plain);
    ReceivedManifest manifest;
    ManifestEvents events(manifest);
    if (!Json::sax_parse(body.cbegin(), body.cend(), &events)) {
        throw WireJson::Invalid(events.failure().empty() ? notAnObject : events.failure());
    }
    return manifest;
}
