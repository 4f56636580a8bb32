/*
 * Checks the text edits that put one TOML table into a configuration file and take it out again.
 * Everything works on strings, without touching a file: `codexBlock` builds the table around an
 * escaped path, `upsert` inserts or replaces it, `remove` cuts it and `find` decides whether it is
 * there. The tables of cases give exact results, blank lines included, because the user's other
 * settings must survive the edit.
 */
#include "app/agents/toml_section.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shared by the tests as the section to install; its literal text is pinned at the end of the
// escaping test.
const QString block = TomlSection::codexBlock(u"/home/u/.tessaline/tessaline_mcp.py"_s);

TEST(TomlSectionTest, EscapesEveryCharacterThatCouldEndTheStringOrTheLine)
{
    struct Case {
        QString path;
        QString escaped;
    };
    const Case cases[] = {
        {u"/plain/path.py"_s, u"/plain/path.py"_s},
        {u"C:\\Tools\\mcp.py"_s, u"C:\\\\Tools\\\\mcp.py"_s},
        {u"/a \"quoted\" dir/x.py"_s, u"/a \\\"quoted\\\" dir/x.py"_s},
        {u"/back\\\"slash"_s, u"/back\\\\\\\"slash"_s},
        {u"/line\nbreak\r\t"_s, u"/line\\nbreak\\r\\t"_s},
        {u"/bell\u0007/del\u007f/nul"_s + QChar(0) + u"/esc\u001b"_s, u"/bell\\u0007/del\\u007F/nul\\u0000/esc\\u001B"_s},
        {u"/\b\f"_s, u"/\\b\\f"_s},
        {u"/笔记/ünï"_s, u"/笔记/ünï"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TomlSection::escape(c.path), c.escaped) << c.path.toStdString();
        const QString written = TomlSection::codexBlock(c.path);
        // One line feed each for the header, the command and the args. The path with a raw line
        // break must give three as well, or its remainder would be read as TOML of its own.
        EXPECT_EQ(written.count(u'\n'), 3) << "a value never adds a line";
        EXPECT_TRUE(written.endsWith(u"args = [\""_s + c.escaped + u"\"]\n"_s));
    }
    EXPECT_EQ(block, u"[mcp_servers.tessaline]\ncommand = \"python3\"\nargs = [\"/home/u/.tessaline/tessaline_mcp.py\"]\n"_s);
}

TEST(TomlSectionTest, UpsertAndRemoveKeepTheRestOfTheFile)
{
    // Both results start from `before`: `removed` is what `remove` makes of the original text, not
    // of the installed one.
    struct Case {
        const char *name;
        QString before;
        QString installed;
        QString removed;
    };
    const QString other = u"[mcp_servers.other]\ncommand = \"node\"\n"_s;
    // Text without the section comes back from `remove` unchanged, even if it is only whitespace.
    // Inserting leaves one blank line ahead of the section, so the three line feeds after the
    // model setting shrink to two. Replacing keeps the section's place between its neighbours, and
    // "section alone" shows that installing twice changes nothing.
    const Case cases[] = {
        {"empty file", u""_s, block, u""_s},
        {"only whitespace", u"\n  \n"_s, block, u"\n  \n"_s},
        {"settings without the section", u"model = \"o3\"\n\n\n"_s, u"model = \"o3\"\n\n"_s + block,
         u"model = \"o3\"\n\n\n"_s},
        {"outdated section between others",
         u"model = \"o3\"\n[mcp_servers.tessaline]\ncommand = \"python\"\nargs = [\"/old.py\"]\n\n"_s + other,
         u"model = \"o3\"\n\n"_s + block + u"\n"_s + other, u"model = \"o3\"\n\n"_s + other},
        {"section with a comment and indentation first",
         u"  [mcp_servers.tessaline]   # ours\nargs = []\n[other]\nx = 1"_s, block + u"\n[other]\nx = 1\n"_s,
         u"[other]\nx = 1\n"_s},
        {"section alone", block, block, u""_s},
        {"section last", other + u"\n"_s + block, other + u"\n"_s + block, other},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TomlSection::upsert(c.before, block), c.installed) << c.name;
        EXPECT_EQ(TomlSection::remove(c.before), c.removed) << c.name;
        // Whatever `upsert` writes must be recognised by `find`, otherwise the next install would
        // add a second copy.
        EXPECT_TRUE(TomlSection::find(TomlSection::upsert(c.before, block)).has_value()) << c.name;
    }
}

TEST(TomlSectionTest, OnlyTheExactHeaderCounts)
{
    // A comment may follow the header, as a case above shows, but other text may not. The last
    // string has an X where the dot belongs, which a pattern with an unescaped dot would accept.
    for (const QString &text : {u"[mcp_servers.tessaline2]\n"_s, u"# [mcp_servers.tessaline]\n"_s,
                                u"[MCP_SERVERS.tessaline]\n"_s, u"[mcp_servers.tessaline] x\n"_s,
                                u"[mcp_serversXtessaline]\n"_s})
        EXPECT_FALSE(TomlSection::find(text).has_value()) << text.toStdString();
}

} // namespace
