#pragma once

#include <QString>
#include <optional>

// The Codex configuration's section of the application's MCP server, found,
// replaced and removed as text so that every other byte of the file stays.
namespace TomlSection {

struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

// A TOML basic string's content for text: backslash and double quote
// escaped, and every control character (U+0000-U+001F, U+007F) written as
// its short escape or \uXXXX, so no value can end the string or the line.
QString escape(const QString &text);

// The three lines "[mcp_servers.tessaline]", command = "python3" and args
// holding the script path, each ended by a line feed.
QString codexBlock(const QString &scriptPath);

// From the header line to the next table header (or the end).
std::optional<Span> find(const QString &text);
// text with the section replaced by block, or block appended after a blank
// line when there is none.
QString upsert(const QString &text, const QString &block);
// text without the section; unchanged when there is none.
QString remove(const QString &text);

} // namespace TomlSection
