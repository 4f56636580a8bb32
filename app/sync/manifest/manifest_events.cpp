/*
 * Builds a ReceivedManifest from the JSON parser's events in one pass, without first making a tree
 * of the whole body. readManifestEvents runs the parser over a ManifestEvents, whose depth, kind
 * and skip count tell where an event belongs: to a summary entry, to a container nested in one, or
 * to a member kept in head. The value handlers go by what key() stored last, so they rely on the
 * parser's order of events. The first handler to return false stops the parse, and its text goes
 * into the exception.
 */
#include "app/sync/manifest/manifest_events.h"

#include "app/sync/manifest/manifest_keys.h"
#include "app/sync/exchange/row_versions.h"

#include <string>
#include <vector>

using WireJson::Json;
using namespace ManifestKeys;

namespace {

// Takes the parser's events of one JSON text. Depth 1 is the manifest
// object; a summary list is open at depth 2 and one of its entries at
// depth 3. A value nested inside an entry's member is passed over whole.
class ManifestEvents : public nlohmann::json_sax<Json> {
public:
    // Keeps a reference to out and fills it as events arrive, so out must outlive the parse and
    // may be half filled after a failure.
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
        // The texts of uuid, hlc and h are stored here directly; a text for updated_at, for an
        // ignored member or inside a skipped container goes on to scalar().
        if (inEntry() && m_skipped == 0) {
            const QByteArray text = QByteArray::fromStdString(value);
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
        // m_member must stay as it was while a container is skipped, since endSkipped() clears
        // that member once the container closes.
        if (m_skipped > 0)
            return true;
        if (m_depth == 1) {
            m_key = std::move(key);
            m_pendingKind = kindOf(m_key);
        } else if (inEntry()) {
            m_member = memberOf(key);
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
        // Each entry starts blank, or a member it lacks would keep the value of the entry before.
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
            // Checked only when the entry closes, as uuid may stand anywhere among its members.
            if (!m_hasUuid)
                return fail(noUuid(m_kind));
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
            return fail(noUuid(m_kind));
        if (m_depth == 1 && m_pendingKind >= 0) {
            m_kind = m_pendingKind;
            // Of a list sent twice only the last copy counts, just as a repeated member of head is
            // overwritten.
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
            return fail(noUuid(m_kind));
        // A null in place of a kind's list counts as an empty list; any other scalar there is a
        // fault.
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
            // Undoes an earlier text too: an entry with uuid "a" and then uuid 5 fails when it
            // closes.
            m_hasUuid = false;
            break;
        case Member::Hlc:
            m_entry.hlc.clear();
            break;
        case Member::H:
            // Leaves the entry as if no fingerprint was sent, which ManifestMatch::sameVersion
            // does not count as a difference.
            m_entry.h.reset();
            break;
        case Member::UpdatedAt:
            // Becomes 0 when the value gives no number, or when it was an array or object.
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
        // Only the close of the outermost container ends the member: for "h": {"a": [1]} the count
        // goes 1, 2, 1, 0, and h is reset at 0.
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
            // The null only makes room; the caller assigns the real value through the returned
            // reference.
            container.push_back(Json());
            return container.back();
        }
        return container[m_key];
    }

    bool open(Json container)
    {
        // Only an object gets here under a kind's key, as start_array() handles the array itself.
        if (m_depth == 1 && m_pendingKind >= 0)
            return fail(m_key + " is not an array");
        Json &slot = place();
        slot = std::move(container);
        // The pointer stays valid because nothing is added to a container while a child of it is
        // open; the siblings that a growing array may move are closed by then.
        m_open.push_back(&slot);
        ++m_depth;
        return true;
    }

    bool close()
    {
        // The manifest object has no pointer in m_open, so closing it must not pop; each deeper
        // container that ends here pushed one in open().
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

} // namespace

ReceivedManifest readManifestEvents(const QByteArray &body)
{
    ReceivedManifest manifest;
    ManifestEvents events(manifest);
    // Malformed JSON comes in through parse_error() and so gives the same text as a body that is
    // no object.
    if (!Json::sax_parse(body.cbegin(), body.cend(), &events))
        throw WireJson::Invalid(events.failure().empty() ? notAnObject : events.failure());
    return manifest;
}
