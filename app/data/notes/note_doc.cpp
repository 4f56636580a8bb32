/*
 * Converts a memo between its block list, its stored JSON and plain text. Stored text enters
 * through decode, which hands the objects of the "b" list to DocBlock::fromJson, or through
 * fromLegacy, which makes one block of each line; encode runs the toJson methods the other way.
 * Types are checked before values are read, so a document that cannot be read gives an empty
 * optional. join is one-way: it drops bold ranges and media, so its result cannot restore the
 * document.
 */
#include "app/data/notes/note_doc.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"

#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

struct KindName {
    BlockKind kind;
    const char16_t *name;
};

// Both name lookups scan this one table, so a new kind needs an entry here: without it
// blockKindName would store the kind as "text" and it would be read back as a text block.
constexpr KindName kKindNames[] = {
    {BlockKind::Text, u"text"},       {BlockKind::Todo, u"todo"},   {BlockKind::Bullet, u"bullet"},
    {BlockKind::Ordered, u"ordered"}, {BlockKind::Image, u"image"}, {BlockKind::Audio, u"audio"},
};

std::string _utf8(const QString &text)
{
    return text.toStdString();
}

// get_ref throws when value is not a string, so callers test is_string() first.
QString _qstring(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

bool _isBlank(const QString &text)
{
    return trimText(text).isEmpty();
}

// The value under key, or nullptr when the key is missing or holds null.
const Json *_field(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// A JSON number as a whole number of milliseconds (fraction dropped,
// out-of-range values clamped).
qint64 _integerPart(const Json &number)
{
    // is_number_integer() is also true for unsigned values, so those are passed on to the next
    // branch, where a value above the qint64 maximum is clamped before the cast.
    if (number.is_number_integer() && !number.is_number_unsigned())
        return number.get<qint64>();
    if (number.is_number_unsigned()) {
        const auto value = number.get<quint64>();
        return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
    }
    const double value = std::trunc(number.get<double>());
    // The bound is 2^63, the first double past the qint64 range. Casting a double outside that
    // range is undefined, so both ends are tested before the cast. 12.9 gives 12 and -12.9 gives
    // -12.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// "**…**" pairs of legacy text become bold ranges, even empty ones; an
// unpaired "**" stays as it is.
DocBlock _withLegacyBold(BlockKind kind, bool checked, const QString &text)
{
    static const QString marker = QStringLiteral("**");
    DocBlock block{.kind = kind, .checked = checked};
    // p is the first character not yet copied. For "a**b**c", open is 1 and close is 4: "a" is
    // copied, "b" lands at offset 1 with the range [1, 2), p becomes 6 and "c" follows after the
    // loop, giving "abc". Offsets come from block.text, not from the source, because the removed
    // markers shift what follows.
    qsizetype p = 0;
    while (true) {
        const qsizetype open = text.indexOf(marker, p);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(marker, open + 2);
        if (close < 0)
            break;
        block.text += QStringView(text).sliced(p, open - p);
        const qsizetype start = block.text.size();
        block.text += QStringView(text).sliced(open + 2, close - open - 2);
        block.bold.append(BoldRange{start, block.text.size()});
        p = close + 2;
    }
    block.text += QStringView(text).sliced(p);
    return block;
}

// The to-do pattern must come first: the bullet pattern also matches such a line and would turn "-
// [x] milk" into a bullet reading "[x] milk". The typed number of an ordered line is dropped,
// since join counts anew. A line matching no pattern is kept whole, leading blanks included.
DocBlock _legacyLine(const QString &line)
{
    static const EcmaRegex todo(QStringLiteral(R"(^\s*[-*]\s\[([ xX])\]\s?(.*)$)"));
    static const EcmaRegex bullet(QStringLiteral(R"(^\s*[-*]\s+(.*)$)"));
    static const EcmaRegex ordered(QStringLiteral(R"(^\s*\d+\.\s+(.*)$)"));

    if (const auto m = todo.match(line); m.hasMatch()) {
        const bool checked = m.captured(1).compare(QLatin1String("x"), Qt::CaseInsensitive) == 0;
        return _withLegacyBold(BlockKind::Todo, checked, m.captured(2));
    }
    if (const auto m = bullet.match(line); m.hasMatch())
        return _withLegacyBold(BlockKind::Bullet, false, m.captured(1));
    if (const auto m = ordered.match(line); m.hasMatch())
        return _withLegacyBold(BlockKind::Ordered, false, m.captured(1));
    return _withLegacyBold(BlockKind::Text, false, line);
}

} // namespace

QString blockKindName(BlockKind kind)
{
    for (const KindName &entry : kKindNames) {
        if (entry.kind == kind)
            return QString::fromUtf16(entry.name);
    }
    return QStringLiteral("text");
}

std::optional<BlockKind> blockKindFromName(const QString &name)
{
    for (const KindName &entry : kKindNames) {
        if (name == QStringView(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

Json BoldRange::toJson() const
{
    return Json::array({qint64(start), qint64(end)});
}

std::optional<BoldRange> BoldRange::fromJson(const Json &value)
{
    if (!value.is_array() || value.size() != 2)
        return std::nullopt;
    const Json &first = value[0];
    const Json &second = value[1];
    // Unsigned values beyond the signed range cannot be offsets into any text.
    const auto isOffset = [](const Json &v) {
        return v.is_number_integer() &&
               (!v.is_number_unsigned() || v.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()));
    };
    if (!isOffset(first) || !isOffset(second))
        return std::nullopt;
    const auto start = first.get<qint64>();
    const auto end = second.get<qint64>();
    // This also rules out a negative end, which would have to exceed a start of at least 0. [4,8]
    // passes; [4,4] and [8,4] do not.
    if (start < 0 || start >= end)
        return std::nullopt;
    return BoldRange{qsizetype(start), qsizetype(end)};
}

// Keys are assigned in the order of the format, because ordered_json writes them as inserted. A
// checked flag on a bullet or a file name on a text block is not written, so it does not survive a
// round trip.
Json DocBlock::toJson() const
{
    Json object = Json::object();
    object["k"] = _utf8(blockKindName(kind));
    if (kind == BlockKind::Todo)
        object["c"] = checked;
    object["x"] = _utf8(text);
    if (!bold.isEmpty()) {
        Json ranges = Json::array();
        for (const BoldRange &range : bold)
            ranges.push_back(range.toJson());
        object["b"] = std::move(ranges);
    }
    if (kind == BlockKind::Image) {
        if (!image.isEmpty())
            object["i"] = _utf8(image);
        object["w"] = imgWidth;
        object["a"] = imgAspect;
    }
    if (kind == BlockKind::Audio) {
        if (!audio.isEmpty())
            object["r"] = _utf8(audio);
        object["d"] = audioMs;
    }
    return object;
}

std::optional<DocBlock> DocBlock::fromJson(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    DocBlock block;
    // A "k" that is not a string leaves the default Text, and a "c" that is not a boolean reads as
    // false; neither makes the block fail.
    if (const Json *k = _field(object, "k"); k && k->is_string())
        block.kind = blockKindFromName(_qstring(*k)).value_or(BlockKind::Text);
    if (const Json *c = _field(object, "c"))
        block.checked = c->is_boolean() && c->get<bool>();

    const auto readText = [&object](const char *key, QString &into) {
        const Json *value = _field(object, key);
        if (!value)
            return true;
        if (!value->is_string())
            return false;
        into = _qstring(*value);
        return true;
    };
    if (!readText("x", block.text) || !readText("i", block.image) || !readText("r", block.audio))
        return std::nullopt;

    // A malformed range is left out on its own, and a "b" that is not a list is ignored, so the
    // block's text is still read.
    if (const Json *b = _field(object, "b"); b && b->is_array()) {
        for (const Json &element : *b) {
            if (const auto range = BoldRange::fromJson(element))
                block.bold.append(*range);
        }
    }

    const Json *w = _field(object, "w");
    const Json *a = _field(object, "a");
    const Json *d = _field(object, "d");
    // All three are checked before one is read, because get<double>() throws on a value that is
    // not a number.
    if ((w && !w->is_number()) || (a && !a->is_number()) || (d && !d->is_number()))
        return std::nullopt;
    if (w)
        block.imgWidth = w->get<double>();
    if (a)
        block.imgAspect = a->get<double>();
    if (d)
        block.audioMs = _integerPart(*d);
    return block;
}

bool DocBlock::isEmpty() const
{
    switch (kind) {
    case BlockKind::Image:
        return image.isEmpty();
    case BlockKind::Audio:
        return audio.isEmpty();
    default:
        return _isBlank(text);
    }
}

QString DocBlock::plain(bool markers) const
{
    switch (kind) {
    case BlockKind::Image:
    case BlockKind::Audio:
        return QString();
    case BlockKind::Todo:
        if (markers)
            return (checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + text;
        return text;
    case BlockKind::Bullet:
        return markers ? QStringLiteral("• ") + text : text;
    default:
        return text;
    }
}

NoteDoc::NoteDoc()
    : m_blocks{DocBlock{}}
{
}

// The rule that a document has at least one block is kept here for decode too: {"b":[1]} has a
// non-empty list but no object in it, and becomes one blank text block.
NoteDoc::NoteDoc(QList<DocBlock> blocks)
    : m_blocks(std::move(blocks))
{
    if (m_blocks.isEmpty())
        m_blocks.append(DocBlock{});
}

NoteDoc NoteDoc::blank()
{
    return NoteDoc();
}

QString NoteDoc::encode() const
{
    Json list = Json::array();
    for (const DocBlock &block : m_blocks)
        list.push_back(block.toJson());
    Json root = Json::object();
    root["v"] = 1;
    root["b"] = std::move(list);
    // Indent -1 writes one compact line, and non-ASCII characters stay unescaped. The replace
    // handler writes invalid UTF-8 as U+FFFD, where the default handler would throw.
    return QString::fromStdString(root.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<NoteDoc> NoteDoc::decode(const QString &text)
{
    if (_isBlank(text))
        return std::nullopt;
    // With exceptions off, broken JSON comes back as a discarded value, tested next. The "v"
    // number is not looked at.
    const Json root = Json::parse(_utf8(text), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto list = root.find("b");
    if (list == root.end() || !list->is_array() || list->empty())
        return std::nullopt;

    QList<DocBlock> blocks;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        auto block = DocBlock::fromJson(element);
        if (!block)
            return std::nullopt;
        blocks.append(std::move(*block));
    }
    return NoteDoc(std::move(blocks));
}

NoteDoc NoteDoc::fromLegacy(const QString &text)
{
    if (_isBlank(text))
        return blank();
    QList<DocBlock> blocks;
    // split keeps empty parts, so a blank line between two others becomes a blank text block of
    // its own.
    for (const QString &line : text.split(u'\n'))
        blocks.append(_legacyLine(line));
    return NoteDoc(std::move(blocks));
}

bool NoteDoc::isEmpty() const
{
    return std::all_of(m_blocks.cbegin(), m_blocks.cend(), [](const DocBlock &b) { return b.isEmpty(); });
}

QStringList NoteDoc::imageFiles() const
{
    QStringList names;
    for (const DocBlock &block : m_blocks) {
        if (block.kind == BlockKind::Image && !block.image.isEmpty())
            names.append(block.image);
    }
    return names;
}

QStringList NoteDoc::audioFiles() const
{
    QStringList names;
    for (const DocBlock &block : m_blocks) {
        if (block.kind == BlockKind::Audio && !block.audio.isEmpty())
            names.append(block.audio);
    }
    return names;
}

QString NoteDoc::join(bool markers) const
{
    QStringList lines;
    int number = 0;
    for (const DocBlock &block : m_blocks) {
        if (block.kind == BlockKind::Image || block.kind == BlockKind::Audio)
            continue;
        // Ordered, image, ordered, text, ordered is numbered 1, 2 and then 1 again: the image is
        // skipped before the count is touched, while the text line resets it.
        if (block.kind == BlockKind::Ordered) {
            ++number;
            lines.append(markers ? QString::number(number) + QStringLiteral(". ") + block.text : block.text);
        } else {
            lines.append(block.plain(markers));
            number = 0;
        }
    }
    // With markers an empty to-do gives "☐ ", which is not blank and stops the trimming; without
    // markers the same line is empty and is dropped.
    while (!lines.isEmpty() && _isBlank(lines.constLast()))
        lines.removeLast();
    return lines.join(u'\n');
}
