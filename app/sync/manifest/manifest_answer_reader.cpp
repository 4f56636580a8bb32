/*
 * Reads a JSON object byte by byte with a state machine that can stop and go on at any byte.
 * feed() finds where each key, value and row ends, keep() gathers its text in m_text, and the
 * matching ...Ended() method parses it and picks the next state. keyEnded() decides where the
 * coming value goes: rows to batches, need entries to packed lists, a few members to m_head, the
 * rest nowhere. feed() takes the pieces in order, and finish() comes after the last one.
 */
#include "app/sync/manifest/manifest_answer_reader.h"

#include "app/sync/transport/capped_growth.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/exchange/wire_row_parser.h"

using WireJson::Invalid;
using WireJson::Json;

namespace {

bool _isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The place in all() is also the kind's Index, so the order of that table matters here.
std::optional<SyncKinds::Index> _giveKind(const QByteArray &key)
{
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        if (key == SyncKinds::all()[k].giveKey)
            return SyncKinds::Index(k);
    }
    return std::nullopt;
}

// The members other than the lists that an exchange reads.
bool _held(const QByteArray &key)
{
    for (const char *held : {"device", "device_name", "mesh_secret", "mesh_hlc", "mesh_peers"}) {
        if (key == held)
            return true;
    }
    return false;
}

// The last argument turns off the library's own exceptions: bad text comes back as a discarded
// value, and callers see only Invalid.
Json _parse(const QByteArray &text)
{
    Json value = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (value.is_discarded())
        throw Invalid("the answer is not valid JSON");
    return value;
}

} // namespace

ManifestAnswerReader::ManifestAnswerReader(qsizetype batchRows, qint64 capBytes, BatchReady ready)
    : m_batchRows(std::max<qsizetype>(1, batchRows))
    , m_cap(capBytes)
    , m_ready(std::move(ready))
{
}

// Called at the end of a text and at the end of a piece that cuts one. The size is checked before
// the buffer grows, so text beyond the cap is never copied.
void ManifestAnswerReader::keep(QByteArrayView bytes)
{
    if (m_skipped && m_state == State::InValue)
        return;
    // Rows and need entries are held within the route's cap; keys and the
    // members held as JSON within a small one.
    const qint64 cap = m_state == State::InRow ? m_cap : std::min(m_cap, headMemberBytes);
    if (m_text.size() + bytes.size() > cap)
        throw HttpAnswerTooLargeError::over(cap);
    makeRoomWithinCap(m_text, bytes.size(), cap);
    m_text.append(bytes);
}

void ManifestAnswerReader::feed(QByteArrayView piece)
{
    const char *p = piece.data();
    const qsizetype n = piece.size();
    // Where the text being read began in this piece.
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        switch (m_state) {
        case State::BeforeObject:
            if (_isSpace(c))
                break;
            if (c != '{')
                throw Invalid("the answer is not a JSON object");
            m_state = State::BeforeKey;
            // Lets "{}" pass as an empty object, while a '}' straight after a comma is refused.
            m_afterComma = false;
            break;
        case State::BeforeKey:
            if (_isSpace(c))
                break;
            if (c == '}' && !m_afterComma) {
                m_state = State::Done;
                break;
            }
            if (c != '"')
                throw Invalid("the answer is not valid JSON");
            m_state = State::InKey;
            m_text.clear();
            m_escaped = false;
            start = i;
            break;
        case State::InKey:
            if (m_escaped) {
                m_escaped = false;
            } else if (c == '\\') {
                m_escaped = true;
            } else if (c == '"') {
                keep(QByteArrayView(p + start, i + 1 - start));
                keyEnded();
            }
            break;
        case State::AfterKey:
            if (_isSpace(c))
                break;
            if (c != ':')
                throw Invalid("the answer is not valid JSON");
            m_state = State::BeforeValue;
            break;
        case State::BeforeValue:
            if (_isSpace(c))
                break;
            // The opening bracket of a list is not kept: its entries are read one at a time, so
            // the cap applies to an entry and not to the whole list. Any other value of such a
            // member, null included, goes through InValue to valueEnded().
            if ((m_rowsOf || m_textsOf) && c == '[') {
                m_afterComma = false;
                m_state = State::BeforeRow;
                break;
            }
            m_text.clear();
            start = i;
            m_depth = 0;
            m_inString = c == '"';
            m_escaped = false;
            m_scalar = false;
            if (c == '{' || c == '[')
                m_depth = 1;
            else if (c != '"')
                m_scalar = true;
            m_state = State::InValue;
            break;
        case State::InValue:
        case State::InRow:
            // A number, true, false or null has no closing byte of its own, so only the byte after
            // it shows its end. When "12" ends one piece and "," opens the next, the end adds no
            // bytes to the kept "12".
            if (m_scalar) {
                if (_isSpace(c) || c == ',' || c == '}' || c == ']') {
                    keep(QByteArrayView(p + start, i - start));
                    valueEnded();
                    --i; // the byte after the value is read again
                }
                break;
            }
            // Brackets inside a string do not count, and a quote after a backslash does not close
            // it. For {"a":[1]} the depth goes 1, 2, 1, 0, and the text ends at 0. A string that
            // is itself the value ends at its closing quote, with the depth still 0.
            if (m_inString) {
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (c == '"')
                    m_inString = false;
                if (m_inString || m_depth > 0)
                    break;
            } else if (c == '"') {
                m_inString = true;
                break;
            } else if (c == '{' || c == '[') {
                ++m_depth;
                break;
            } else if (c == '}' || c == ']') {
                if (--m_depth > 0)
                    break;
            } else {
                break;
            }
            keep(QByteArrayView(p + start, i + 1 - start));
            if (m_state == State::InRow)
                rowEnded();
            else
                valueEnded();
            break;
        case State::AfterValue:
            if (_isSpace(c))
                break;
            if (c == ',') {
                m_afterComma = true;
                m_state = State::BeforeKey;
            } else if (c == '}') {
                m_state = State::Done;
            } else {
                throw Invalid("the answer is not valid JSON");
            }
            break;
        case State::BeforeRow:
            if (_isSpace(c))
                break;
            if (c == ']' && !m_afterComma) {
                // Rows left over from the last full batch go out here, so a batch never mixes two
                // lists: five rows with m_batchRows 2 come out as 2, 2 and 1.
                flushRows();
                m_rowsOf.reset();
                m_textsOf = nullptr;
                m_state = State::AfterValue;
                break;
            }
            if (m_textsOf && c != '"')
                throw Invalid(m_key.toStdString() + " is not an array of texts");
            if (m_rowsOf && c != '{')
                throw Invalid(std::string("a row of ") + SyncKinds::of(*m_rowsOf).giveKey + " is not an object");
            m_text.clear();
            start = i;
            // The first byte is already read: a need entry starts inside its string at depth 0, a
            // row inside its brace at depth 1.
            m_depth = m_textsOf ? 0 : 1;
            m_inString = m_textsOf != nullptr;
            m_escaped = false;
            m_scalar = false;
            m_state = State::InRow;
            break;
        case State::AfterRow:
            if (_isSpace(c))
                break;
            if (c == ',') {
                m_afterComma = true;
                m_state = State::BeforeRow;
            } else if (c == ']') {
                flushRows();
                m_rowsOf.reset();
                m_textsOf = nullptr;
                m_state = State::AfterValue;
            } else {
                throw Invalid("the answer is not valid JSON");
            }
            break;
        case State::Done:
            if (!_isSpace(c))
                throw Invalid("the answer goes on after its end");
            break;
        }
    }
    // A text cut by the end of the piece is saved here, as the piece's bytes are not used after
    // this call. The next call goes on with start at 0.
    if (m_state == State::InKey || m_state == State::InValue || m_state == State::InRow)
        keep(QByteArrayView(p + start, n - start));
}

void ManifestAnswerReader::keyEnded()
{
    const QByteArray quoted = std::exchange(m_text, {});
    m_key = quoted.contains('\\') ? QByteArray::fromStdString(_parse(quoted).get<std::string>())
                                  : quoted.mid(1, quoted.size() - 2);
    m_rowsOf = _giveKind(m_key);
    m_textsOf = m_key == "need_media" ? &m_neededMedia : nullptr;
    // m_needed has five places, so all() may hold no more kinds than that. m_textsOf points into
    // this object, which must not be moved while a need list is being read.
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        if (m_key == SyncKinds::all()[k].needKey)
            m_textsOf = &m_needed[k];
    }
    m_skipped = !m_rowsOf && !m_textsOf && !_held(m_key);
    m_state = State::AfterKey;
}

void ManifestAnswerReader::valueEnded()
{
    // keep() stored nothing for a skipped member, so there is no text to parse.
    if (m_skipped) {
        m_skipped = false;
    } else if (m_rowsOf || m_textsOf) {
        // A list that is present must be an array; null counts as empty.
        if (!_parse(std::exchange(m_text, {})).is_null())
            throw Invalid(m_key.toStdString() + " is not an array");
        m_rowsOf.reset();
        m_textsOf = nullptr;
    } else {
        // A member that comes twice keeps its later value.
        m_head[m_key.toStdString()] = _parse(std::exchange(m_text, {}));
    }
    m_afterComma = false;
    m_state = State::AfterValue;
}

void ManifestAnswerReader::textEnded()
{
    const QByteArray quoted = std::exchange(m_text, {});
    const QByteArray text = quoted.contains('\\') ? QByteArray::fromStdString(_parse(quoted).get<std::string>())
                                                  : quoted.mid(1, quoted.size() - 2);
    // Counts over all the need lists together. The extra byte makes empty texts count too: a
    // 36-byte uuid takes 37, so a cap of 370 admits ten.
    m_neededBytes += text.size() + 1;
    if (m_neededBytes > m_cap)
        throw HttpAnswerTooLargeError::over(m_cap);
    m_textsOf->append(text, m_cap);
    m_afterComma = false;
    m_state = State::AfterRow;
}

void ManifestAnswerReader::rowEnded()
{
    if (m_textsOf) {
        textEnded();
        return;
    }
    QVariantMap row = WireRowParser::parseRow(m_text);
    m_text.clear();
    if (!m_batch.rows.isEmpty() && m_batch.kind != *m_rowsOf)
        flushRows();
    m_batch.kind = *m_rowsOf;
    m_batch.rows.append(std::move(row));
    if (m_batch.rows.size() >= m_batchRows)
        flushRows();
    m_afterComma = false;
    m_state = State::AfterRow;
}

// The rows leave m_batch before m_ready runs, so the next batch starts empty. m_ready is called
// from inside feed() before the state has moved on, so it must not feed this reader. An empty
// batch is never handed on.
void ManifestAnswerReader::flushRows()
{
    if (m_batch.rows.isEmpty())
        return;
    Batch full{m_batch.kind, std::exchange(m_batch.rows, {})};
    m_ready(std::move(full));
}

void ManifestAnswerReader::finish()
{
    // Done is reached only at the outer closing brace, so an empty body is refused as well as one
    // that was cut short.
    if (m_state != State::Done)
        throw Invalid("the answer ended before its end");
    flushRows();
}
