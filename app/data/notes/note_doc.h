#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// The block document of a memo and its JSON form in notes.doc:
//     {"v":1,"b":[{"k":"todo","c":true,"x":"buy milk","b":[[4,8]]}, …]}
// Key order is part of the format (nlohmann::ordered_json keeps it), and
// integers are read and written exactly.

enum class BlockKind { Text, Todo, Bullet, Ordered, Image, Audio };

// The stored name: "text", "todo", "bullet", "ordered", "image", "audio".
QString blockKindName(BlockKind kind);
// The kind stored under name; nothing for any other name.
std::optional<BlockKind> blockKindFromName(const QString &name);

// Bold characters of a block's text: UTF-16 offsets, start included, end
// excluded. Ranges read from JSON satisfy 0 <= start < end; ranges made in
// code may point past the text, so readers clamp them to its length.
struct BoldRange {
    qsizetype start = 0;
    qsizetype end = 0;

    // [start, end]
    nlohmann::ordered_json toJson() const;
    // A range for a list of exactly two integers with 0 <= first < second;
    // nothing for anything else.
    static std::optional<BoldRange> fromJson(const nlohmann::ordered_json &value);

    friend bool operator==(const BoldRange &, const BoldRange &) = default;
};

// One block. Built with designated initialisers; every field left out keeps
// its default:
//     DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"call"_s}
// An empty image or audio name means the block has none.
struct DocBlock {
    BlockKind kind = BlockKind::Text;
    bool checked = false; // to-do items
    QString text{};       // ignored for image and audio blocks
    QList<BoldRange> bold{};
    QString image{};              // file name in the images folder
    double imgWidth = 0.78;       // fraction of the available width
    double imgAspect = 4.0 / 3.0; // width / height
    QString audio{};              // file name in the audio folder
    qint64 audioMs = 0;           // recording length

    // The block's JSON object; keys in the order k, c, x, b, i, w, a, r, d,
    // each written only where it applies.
    nlohmann::ordered_json toJson() const;
    // The block of a JSON object (unknown or missing "k" reads as text).
    // Nothing when "x", "i" or "r" is present but not text, or "w", "a" or
    // "d" is present but not a number; a JSON null counts as absent.
    static std::optional<DocBlock> fromJson(const nlohmann::ordered_json &object);

    // An image or audio block without a file name, or any other block whose
    // text is blank.
    bool isEmpty() const;
    // The block as a line of plain text; empty for image and audio blocks.
    // With markers a to-do item starts with "☐ " or "☑ " and a bullet item
    // with "• "; ordered items get their number from NoteDoc::join.
    QString plain(bool markers) const;

    friend bool operator==(const DocBlock &, const DocBlock &) = default;
};

// The blocks of a memo, in order. Never empty: a document built from no
// blocks holds one blank text block.
class NoteDoc {
public:
    // The blank document.
    NoteDoc();
    explicit NoteDoc(QList<DocBlock> blocks);

    // One text block with every default.
    static NoteDoc blank();

    const QList<DocBlock> &blocks() const { return m_blocks; }

    // {"v":1,"b":[…]}
    QString encode() const;
    // The document stored in text. Nothing when text is blank, is not JSON,
    // is not an object, has no non-empty "b" list, or any block holds a value
    // of the wrong type. Elements of "b" that are not objects are skipped.
    static std::optional<NoteDoc> decode(const QString &text);
    // The document of a plain-text memo written before blocks existed: one
    // block per line ("- [x] …" to-do, "- …"/"* …" bullet, "12. …" ordered,
    // else text), with "**…**" pairs turned into bold ranges.
    static NoteDoc fromLegacy(const QString &text);

    // Every block is empty.
    bool isEmpty() const;
    // File names of the image / audio blocks that have one, in block order.
    QStringList imageFiles() const;
    QStringList audioFiles() const;

    // The document's plain text: one line per block (image and audio blocks
    // give none), trailing blank lines dropped, joined with "\n". With
    // markers, runs of ordered items are numbered "1. ", "2. " … (image and
    // audio blocks between them keep the count; any other block restarts it).
    // A memo's text column holds the form with markers; its excerpt comes
    // from the form without.
    QString join(bool markers) const;

    friend bool operator==(const NoteDoc &, const NoteDoc &) = default;

private:
    QList<DocBlock> m_blocks;
};
