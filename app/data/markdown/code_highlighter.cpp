/*
 * Cuts code into coloured tokens in a single pass from left to right. tokenizeCode() first looks
 * up the comment style and keyword set of the language, then decides at each position, by the
 * character there and the one after it, whether a comment, string, number or word begins. Strings
 * are measured by stringEnd(), the other kinds in place. Whatever fits no kind is left behind the
 * scan and becomes one plain token as soon as the next coloured one is pushed, or at the end of
 * the text.
 */
#include "app/data/markdown/code_highlighter.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The comment syntax of a language: "//" and "/* */", "#", or "--".
enum class CommentStyle { slash, hash, dash };

// Nothing for a missing or unlisted language; the comparisons in tokenizeCode() then all fail and
// no comment is recognised. This look-up is separate from keywords(): "java" has a comment style
// here but no keyword list there.
std::optional<CommentStyle> commentStyle(const std::optional<QString> &language)
{
    static const QSet<QString> slash{u"dart"_s,  u"js"_s,   u"javascript"_s, u"ts"_s,    u"typescript"_s, u"java"_s,
                                     u"kt"_s,    u"kotlin"_s, u"c"_s,        u"cpp"_s,   u"c++"_s,        u"go"_s,
                                     u"rust"_s,  u"swift"_s, u"css"_s,       u"scss"_s};
    static const QSet<QString> hash{u"py"_s,   u"python"_s, u"sh"_s,   u"bash"_s, u"zsh"_s,  u"shell"_s,
                                    u"rb"_s,   u"ruby"_s,   u"yaml"_s, u"yml"_s,  u"toml"_s, u"makefile"_s};
    if (!language)
        return std::nullopt;
    if (slash.contains(*language))
        return CommentStyle::slash;
    if (hash.contains(*language))
        return CommentStyle::hash;
    if (*language == u"sql"_s)
        return CommentStyle::dash;
    return std::nullopt;
}

QSet<QString> wordSet(std::initializer_list<const char16_t *> words)
{
    QSet<QString> set;
    for (const char16_t *word : words)
        set.insert(QString::fromUtf16(word));
    return set;
}

// The first call builds all the sets, whatever the language; later calls only pick one. They are
// statics, so the returned reference stays valid for the caller. An unlisted language gets the
// empty set, which leaves strings, numbers and types still coloured.
const QSet<QString> &keywords(const std::optional<QString> &language)
{
    static const QSet<QString> none;
    static const QSet<QString> dart = wordSet(
        {u"abstract", u"as",        u"assert",   u"async",    u"await",    u"break",      u"case",     u"catch",
         u"class",    u"const",     u"continue", u"covariant", u"default", u"deferred",   u"do",       u"dynamic",
         u"else",     u"enum",      u"export",   u"extends",  u"extension", u"external",  u"factory",  u"final",
         u"finally",  u"for",       u"get",      u"hide",     u"if",       u"implements", u"import",   u"in",
         u"is",       u"late",      u"library",  u"mixin",    u"new",      u"on",         u"operator", u"part",
         u"required", u"rethrow",   u"return",   u"sealed",   u"set",      u"show",       u"static",   u"super",
         u"switch",   u"sync",      u"this",     u"throw",    u"try",      u"typedef",    u"var",      u"void",
         u"when",     u"while",     u"with",     u"yield",    u"true",     u"false",      u"null"});
    static const QSet<QString> script = wordSet(
        {u"async",  u"await",    u"break",   u"case",      u"catch",      u"class",    u"const",   u"continue",
         u"debugger", u"default", u"delete", u"do",        u"else",       u"export",   u"extends", u"finally",
         u"for",    u"function", u"if",      u"import",    u"in",         u"instanceof", u"let",   u"new",
         u"of",     u"return",   u"static",  u"super",     u"switch",     u"this",     u"throw",   u"try",
         u"typeof", u"var",      u"void",    u"while",     u"with",       u"yield",    u"true",    u"false",
         u"null",   u"undefined", u"interface", u"type",   u"enum",       u"implements", u"readonly", u"public",
         u"private"});
    static const QSet<QString> python = wordSet(
        {u"and",   u"as",     u"assert", u"async",  u"await",    u"break", u"class", u"continue", u"def",
         u"del",   u"elif",   u"else",   u"except", u"finally",  u"for",   u"from",  u"global",   u"if",
         u"import", u"in",    u"is",     u"lambda", u"nonlocal", u"not",   u"or",    u"pass",     u"raise",
         u"return", u"try",   u"while",  u"with",   u"yield",    u"True",  u"False", u"None",     u"self"});
    static const QSet<QString> shell = wordSet(
        {u"if",     u"then",  u"else", u"elif",  u"fi",     u"for",  u"in",    u"do",     u"done",
         u"while",  u"until", u"case", u"esac",  u"function", u"return", u"local", u"export", u"source",
         u"echo",   u"cd",    u"exit", u"set",   u"unset",  u"readonly", u"shift"});
    static const QSet<QString> sql = wordSet(
        {u"select", u"from",  u"where",  u"insert", u"into",    u"values", u"update", u"set",    u"delete",
         u"create", u"table", u"index",  u"drop",   u"alter",   u"add",    u"join",   u"left",   u"right",
         u"inner",  u"outer", u"on",     u"group",  u"by",      u"order",  u"having", u"limit",  u"offset",
         u"as",     u"and",   u"or",     u"not",    u"null",    u"primary", u"key",   u"default", u"unique",
         u"union",  u"all",   u"distinct", u"asc",  u"desc"});
    if (!language)
        return none;
    const QString &name = *language;
    if (name == u"dart"_s)
        return dart;
    if (name == u"js"_s || name == u"javascript"_s || name == u"ts"_s || name == u"typescript"_s || name == u"jsx"_s
        || name == u"tsx"_s)
        return script;
    if (name == u"py"_s || name == u"python"_s)
        return python;
    if (name == u"sh"_s || name == u"bash"_s || name == u"zsh"_s || name == u"shell"_s)
        return shell;
    if (name == u"sql"_s)
        return sql;
    return none;
}

// Digits are left out because a word cannot begin with one; the word scan accepts them separately
// after the first character. Letters outside ASCII do not count and end a word.
bool isIdentifierChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// The end of the string whose opening delimiter starts at begin.
qsizetype stringEnd(const QString &code, qsizetype begin)
{
    const qsizetype length = code.size();
    const char16_t quote = code.at(begin).unicode();
    // Three equal quotes open a block string in any language, but backticks do not. An empty
    // string such as "" followed by something else is no triple, so its second quote closes it at
    // once.
    const bool triple = quote != u'`' && begin + 2 < length && code.at(begin + 1) == quote
                        && code.at(begin + 2) == quote;
    const qsizetype delimiter = triple ? 3 : 1;
    // Only plain one-line strings give up at a line break; triple-quoted and backtick strings run
    // on across lines.
    const bool endsAtLineEnd = !triple && quote != u'`';
    qsizetype i = begin + delimiter;
    while (i < length) {
        const char16_t c = code.at(i).unicode();
        // Tested before the closing quote, so an escaped quote does not end the string: in "a\"b"
        // the scan jumps from index 2 to 4 and closes at 5. A backslash before a line break
        // likewise carries the string on to the next line.
        if (c == u'\\') {
            i += 2;
            continue;
        }
        // An unclosed string ends before the line break, so a stray apostrophe colours the rest of
        // its line and not the rest of the text.
        if (endsAtLineEnd && c == u'\n')
            return i;
        if (c == quote && (!triple || (i + 2 < length && code.at(i + 1) == quote && code.at(i + 2) == quote)))
            return i + delimiter;
        ++i;
    }
    // A backslash as the last character skips past the end.
    return length;
}

} // namespace

QDebug operator<<(QDebug debug, CodeKind kind)
{
    // Indexed by the enum's value: the names must keep the order of CodeKind, and a new kind needs
    // its name here or the look-up reads past the array.
    static const char *const names[] = {"plain", "keyword", "string", "comment", "number", "type"};
    QDebugStateSaver saver(debug);
    debug.nospace() << "CodeKind." << names[static_cast<int>(kind)];
    return debug;
}

QList<CodeToken> tokenizeCode(const QString &code, const std::optional<QString> &language)
{
    const std::optional<CommentStyle> comments = commentStyle(language);
    const QSet<QString> &words = keywords(language);
    const qsizetype length = code.size();
    QList<CodeToken> tokens;
    // a is the end of the last token and b the scan position, with a <= b. Plain characters move
    // only b, so [a, b) is the plain text still owed a token.
    qsizetype a = 0;
    qsizetype b = 0;
    // Emits the owed plain text before the coloured token, which keeps the tokens free of gaps. In
    // "int x = 5;" as C, the 5 at index 8 yields plain [0, 8) and number [8, 9); the tail [9, 10)
    // follows after the loop.
    auto push = [&](qsizetype start, qsizetype end, CodeKind kind) {
        if (a < start)
            tokens.append({a, start, CodeKind::plain});
        tokens.append({start, end, kind});
        a = end;
        b = end;
    };
    auto lineEnd = [&](qsizetype from) {
        const qsizetype newline = code.indexOf(u'\n', from);
        return newline < 0 ? length : newline;
    };
    while (b < length) {
        const char16_t c = code.at(b).unicode();
        // At the last character n is 0, which matches no second character of a comment marker.
        const char16_t n = b + 1 < length ? code.at(b + 1).unicode() : 0;
        // Comments and strings are each pushed whole, so a quote inside a comment opens no string
        // and a "//" inside a string opens no comment.
        if (comments == CommentStyle::slash && c == u'/' && n == u'*') {
            const qsizetype close = code.indexOf(u"*/"_s, b + 2);
            push(b, close < 0 ? length : close + 2, CodeKind::comment);
        } else if ((comments == CommentStyle::slash && c == u'/' && n == u'/')
                   || (comments == CommentStyle::hash && c == u'#')
                   || (comments == CommentStyle::dash && c == u'-' && n == u'-')) {
            // The line break stays outside the comment and falls to the next plain token.
            push(b, lineEnd(b), CodeKind::comment);
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            push(b, stringEnd(code, b), CodeKind::string);
        } else if (isDigit(c) && (b == 0 || !(isIdentifierChar(code.at(b - 1).unicode()) || isDigit(code.at(b - 1).unicode())))) {
            // Letters, underscores and dots all continue a number, which covers "0xFF", "1.5" and
            // "10px" without a number grammar. A sign does not: "1e-5" becomes the numbers "1e"
            // and "5" with a plain "-" between.
            qsizetype end = b + 1;
            while (end < length) {
                const char16_t d = code.at(end).unicode();
                if (!isDigit(d) && !isIdentifierChar(d) && d != u'.')
                    break;
                ++end;
            }
            push(b, end, CodeKind::number);
        } else if (isIdentifierChar(c)) {
            qsizetype end = b + 1;
            while (end < length && (isIdentifierChar(code.at(end).unicode()) || isDigit(code.at(end).unicode())))
                ++end;
            const QString word = code.mid(b, end - b);
            CodeKind kind = CodeKind::plain;
            // Keywords come first, so Python's "True" is a keyword though it looks like a type.
            // Otherwise a capital followed by anything but a capital makes a type: "String" is
            // one, while "URL" and the single letter "T" stay plain.
            if (words.contains(word))
                kind = CodeKind::keyword;
            else if (word.size() > 1 && isUpper(word.at(0).unicode()) && !isUpper(word.at(1).unicode()))
                kind = CodeKind::type;
            // Skips the plain word as a whole; moving on by one character would find a type
            // "String" inside "myString".
            if (kind == CodeKind::plain)
                b = end;
            else
                push(b, end, kind);
        } else {
            ++b;
        }
    }
    // The plain text after the last token. An empty text gets no token at all.
    if (a < length)
        tokens.append({a, length, CodeKind::plain});
    return tokens;
}
