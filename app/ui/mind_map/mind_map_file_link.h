#pragma once

#include <QString>
#include <optional>

// Why a mind map's file link was not opened.
enum class FileLinkProblem {
    NoFolder,  // the map's Space names no workspace folder
    Missing,   // nothing at that path
    Outside,   // the file (its symbolic links resolved) lies outside the folder
    NotText,   // not a text or Markdown file, or not UTF-8
    TooLarge,  // above maxBytes
    Unreadable // the file could not be read
};

// A file link resolved and read, or why not.
struct FileLinkRead {
    QString absolutePath; // as resolved from the link, before symbolic links
    QString text;         // the file's text when there is no problem
    std::optional<FileLinkProblem> problem;
};

// A mind map's "file:" links open only files of its Space's workspace
// folder: a link could otherwise show any file the user can read (an
// outline may come from another device or an agent).
namespace MindMapFileLink {

// Previewing a larger file would hold up the interface.
inline constexpr qint64 maxBytes = 2 * 1024 * 1024;

// The path a link names: an absolute path as it is, else the folder
// (trimmed, one trailing "/" dropped) joined to it with one "/"; empty
// without a folder.
QString resolve(const QString &linkPath, const QString &workspaceFolder);

// Reads the file a link names when it lies inside the workspace folder once
// every symbolic link is resolved, is a regular file with a text or Markdown
// name (.md, .markdown, .txt), holds UTF-8 text and is at most maxBytes.
FileLinkRead read(const QString &linkPath, const QString &workspaceFolder);

// The message shown for a problem; path as the link wrote it.
QString problemMessage(FileLinkProblem problem, const QString &path);

} // namespace MindMapFileLink
