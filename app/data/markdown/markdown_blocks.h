#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The application's Markdown dialect, read line by line into a flat list of
// blocks. Nothing nests: list items, quotes and tables are single-level and
// indentation is ignored for recognition. Every offset is a UTF-16 code-unit
// offset from the start of the parsed text; lines are split on "\n" only, so
// a "\r" counts as part of its line.

// Index order is fixed (0 … 15).
enum class MdType { h1, h2, h3, h4, h5, h6, paragraph, quote, code, hr, image, bullet, ordered, todo, table, math };

// Table columns and images.
enum class MdAlign { left, center, right };

// "h1", "paragraph", … (the bare value name).
QString mdTypeName(MdType type);
// "left", "center", "right": the form the image attribute block uses.
QString mdAlignName(MdAlign align);
// Diagnostics print "MdType.h1", "MdAlign.left".
QDebug operator<<(QDebug debug, MdType type);
QDebug operator<<(QDebug debug, MdAlign align);

// One parsed block. Fields that apply to one type only keep their default
// (or stay absent) for every other type.
struct MdBlock {
    MdType type = MdType::paragraph;
    // Heading text, paragraph lines, item text, quote text, code, TeX source
    // or the image's file name; "" for rules and tables.
    QString text{};
    bool checked = false;                     // todo: the box is ticked
    qint64 number = 0;                        // ordered: the number as written
    std::optional<QList<QStringList>> rows{}; // table: header row, then body rows, all fitted
    std::optional<QList<MdAlign>> aligns{};   // table: one per column
    std::optional<double> widthFactor{};      // image: 0.2 … 1.0; absent = natural size
    MdAlign align = MdAlign::center;          // image: from the attribute block
    std::optional<QString> video{};           // image: the video file it stands for
    QString lang{};                           // code: the fence's first info word, lower case
    qsizetype srcStart = 0;                   // where the block begins
    qsizetype contentStart = 0;               // where its text begins; 0 for hr and image

    friend bool operator==(const MdBlock &, const MdBlock &) = default;
};
// Every member is a Qt value or an optional of one, so a block may be moved
// in memory as raw bytes; lists of blocks then grow without copying them.
Q_DECLARE_TYPEINFO(MdBlock, Q_RELOCATABLE_TYPE);

// One outline entry: a level 1-3 heading without its inline markup, at the
// srcStart of its block.
struct MdHeading {
    int level = 1;
    QString text{};
    qsizetype offset = 0;

    friend bool operator==(const MdHeading &, const MdHeading &) = default;
};

// The blocks of markdown in source order. Accepts every text; unterminated
// fences and formulas run to the end. An ordered item whose number does not
// fit a signed 64-bit integer is not an item: its line stays paragraph text
// exactly as written.
QList<MdBlock> parseMarkdownBlocks(const QString &markdown);

// One table line to its cells (at least one): outer bars dropped, cells
// trimmed, "\|" read as a literal bar.
QStringList splitTableRow(const QString &row);

// The alignment and width fraction (0.2 … 1.0, absent = natural size) of the
// text inside an image's attribute braces; (center, absent) when attributes
// is absent or unreadable.
std::pair<MdAlign, std::optional<double>> parseImageStyle(const std::optional<QString> &attributes);

// The "video=" file name in the text inside an image's attribute braces.
std::optional<QString> parseImageVideo(const std::optional<QString> &attributes);

// markdown with the attribute block of the first image whose source is
// exactly source rewritten as "{width=N% align=A}" (plus "video=…" when the
// old block had one); markdown unchanged when no such image occurs.
QString applyImageStyle(const QString &markdown, const QString &source, MdAlign align, double widthFactor);

// The level 1-3 headings of markdown in source order; headings whose text is
// empty once inline markup is stripped are left out.
QList<MdHeading> markdownHeadings(const QString &markdown);
