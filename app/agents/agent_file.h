#pragma once

#include <QString>
#include <optional>

// The files of coding agents that the application rewrites: MCP
// configuration files and rule files. Agents' configurations may hold
// tokens, so a rewrite and its backup keep the file's permissions, every
// write goes through a temporary file in the same folder and a rename, and a
// path that is a symbolic link is refused rather than replaced by a plain
// file or written through to wherever it points.
//
// Failures throw AppError with a message naming the path.
namespace AgentFile {

// The file's text. Fails when it cannot be read or is not valid UTF-8.
QString readText(const QString &path);

// The file's text, or nothing when no file-system entry is at path.
std::optional<QString> readTextIfExists(const QString &path);

// Replaces the file at path with text (creating missing parent folders).
// When the file existed with oldText and text differs from it, oldText is
// first written to path + ".tqbak" with the file's permissions; a failing
// backup leaves the file unchanged.
void replaceText(const QString &path, const std::optional<QString> &oldText, const QString &text);

// The backup's path beside a file.
QString backupPath(const QString &path);

} // namespace AgentFile
