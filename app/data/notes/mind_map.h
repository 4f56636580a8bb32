#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A mind map is stored as a Markdown outline: an optional level-1 heading
// names the central node; further headings and bullet items, nested by
// heading level and indentation, form the branches. A node may carry one
// link, to a note ("note:" + uuid) or to a local file ("file:" + path).
//
//     # Trip
//     - Packing
//       - [Checklist](note:6f1c…)
//     ## Budget
//
// All functions here are pure and may run on any thread.

// One node of a parsed map.
struct MindMapNode {
    // Child positions from the root: the root is "0", its first child "0.0",
    // that child's second child "0.0.1".
    QString id;
    QString title;
    int depth = 0;                     // 0 for the root
    std::optional<QString> linkLabel;  // the text between the link's brackets
    std::optional<QString> linkTarget; // "note:…" or "file:…", trimmed
    QList<MindMapNode> children;       // in source order

    bool isNoteLink() const;
    // The uuid after "note:", trimmed, with percent escapes decoded;
    // nothing unless isNoteLink().
    std::optional<QString> noteUuid() const;
    bool isFileLink() const;
    // The path after "file:", trimmed; nothing unless isFileLink().
    std::optional<QString> filePath() const;

    friend bool operator==(const MindMapNode &, const MindMapNode &) = default;
};

// A note to be linked into a map, filed under the branch named group (none
// or empty: the inbox branch).
struct MindMapLinkEntry {
    QString noteUuid;
    QString title;
    std::optional<QString> group;
};

// The root of the outline's node tree. Never fails: an empty text gives a
// lone root titled fallbackTitle, or "未命名导图"/"Untitled Mind Map" in the
// interface language when none is given. "\r\n" counts as "\n".
MindMapNode parseMindMapMarkdown(const QString &markdown, const std::optional<QString> &fallbackTitle = std::nullopt);

// The uuids of every "(note:…)" link in the text (percent escapes decoded),
// each once, in order of first appearance.
QStringList extractMindMapNoteUuids(const QString &markdown);

// markdown with a link line for every entry whose note it does not link yet,
// filed under the entry's branch (a top-level bullet or a "##"… heading of
// that name, made at the end when missing). rootTitle names the map when the
// text is blank. When no entry needs a link the text comes back unchanged;
// otherwise the result ends in exactly one "\n". Each link reads back as the
// entry it was written for: the title loses line breaks, its brackets and
// "(note:" take full-width forms, and a uuid holding anything but letters,
// digits and "-._~" is percent-encoded.
QString appendLinksToMindMap(const QString &markdown, const QList<MindMapLinkEntry> &entries, const QString &rootTitle);
