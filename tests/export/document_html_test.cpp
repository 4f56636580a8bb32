/*
 * Feeds small Markdown texts to buildDocumentHtml and compares the resulting page, or the part
 * between its body tags, with exact HTML. The cases cover block and inline markup, escaping, which
 * links survive, when the math script is loaded and how an empty title is replaced. The interface
 * language is state shared by the tests, so those that depend on it set it first and leave it on
 * Chinese.
 */
#include "app/common/tr.h"
#include "app/export/document_html.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Cuts out the text between the body tags so that a case need not repeat the head and its styles.
QString body(const QString &html)
{
    // The 7 is the length of the opening tag with its line break, so the result starts at the
    // first block.
    const qsizetype start = html.indexOf(u"<body>\n"_s) + 7;
    return html.mid(start, html.indexOf(u"</body>"_s) - start);
}

TEST(DocumentHtml, WritesTheWholePageOfASmallDocument)
{
    setEnglishShown(false);
    const QString html = buildDocumentHtml(u"# Title & <more>\n\nA **bold** line\nand next\n\n- one\n- two\n"_s,
                                           u"T<1>"_s);
    EXPECT_TRUE(html.startsWith(u"<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                                "<title>T&lt;1&gt;</title>\n\n<style>"_s));
    EXPECT_TRUE(html.contains(u"</style>\n</head>\n<body>\n"_s));
    // A single line break inside a paragraph becomes a br element, and list marks are written as
    // text in a span instead of being left to the browser.
    EXPECT_EQ(body(html), u"<h1>Title &amp; &lt;more&gt;</h1>\n"
                          "<p>A <strong>bold</strong> line<br>and next</p>\n"
                          "<ul class=\"plain\">\n"
                          "<li><span class=\"mark\">•</span>one</li>\n"
                          "<li><span class=\"mark\">•</span>two</li>\n"
                          "</ul>\n"_s);
    EXPECT_TRUE(html.endsWith(u"</ul>\n</body>\n</html>\n"_s));
    EXPECT_FALSE(html.contains(u"<script"_s));
}

TEST(DocumentHtml, LoadsMathJaxOnlyForDocumentsWithMath)
{
    // Math counts wherever inline text is rendered, including table cells, list items and quotes.
    // Dollar signs in a fenced block or behind a backslash do not count, so those pages carry no
    // script.
    struct Case {
        const char *markdown;
        bool math;
    } cases[] = {
        {"Plain text only", false},
        {"Inline $x^2$ here", true},
        {"$$\nE=mc^2\n$$", true},
        {"| a | b |\n|---|---|\n| $y$ | 2 |", true},
        {"```\n$not math$\n```", false},
        {"- item with $z$", true},
        {"> quoted $q$", true},
        {"Price is \\$5 and \\$6", false},
    };
    for (const Case &c : cases) {
        const QString html = buildDocumentHtml(QString::fromUtf8(c.markdown), u"t"_s);
        EXPECT_EQ(html.contains(u"<script"_s), c.math) << c.markdown;
        // The completion flag has to appear exactly when the script does, so a page without math
        // never announces a pending typesetting run.
        EXPECT_EQ(html.contains(u"window.__mathDone = false"_s), c.math) << c.markdown;
    }
    // The formula is escaped like other text: a<b becomes a&lt;b between the \( and \) delimiters,
    // or the browser could read the sign as the start of a tag.
    const QString html = buildDocumentHtml(u"$a<b$"_s, u"t"_s);
    EXPECT_TRUE(html.contains(u"<script async src=\""_s + mathScriptBase()
                              + u"/npm/mathjax@3/es5/tex-svg.js\"></script>\n<style>"_s));
    EXPECT_TRUE(html.contains(u"<p><span class=\"math\">\\(a&lt;b\\)</span></p>"_s));
}

TEST(DocumentHtml, CodeBlocksStayLiteral)
{
    // The language name after the fence is dropped, and neither the dollar signs nor the asterisks
    // are interpreted.
    const QString html = buildDocumentHtml(u"```js\nlet a = $x$ < 2 && **b**;\n```"_s, u"t"_s);
    EXPECT_EQ(body(html), u"<pre><code>let a = $x$ &lt; 2 &amp;&amp; **b**;</code></pre>\n"_s);
}

TEST(DocumentHtml, WritesBlocksAsTheirPrintElements)
{
    // Heading levels stop at four, so five and six hash signs both give h4. An image keeps only
    // its file name: dir/pic.png is written as pic.png. Left-aligned table columns get no style
    // attribute, while centred and right-aligned ones repeat theirs in the header and in each row.
    struct Case {
        const char *markdown;
        const char *html;
    } cases[] = {
        {"##### five", "<h4>five</h4>\n"},
        {"###### six", "<h4>six</h4>\n"},
        {"### three", "<h3>three</h3>\n"},
        {"---", "<hr>\n"},
        {"> a\n> b", "<blockquote>a<br>b</blockquote>\n"},
        {"![](pic.png){width=45%}", "<p class=\"figure\" style=\"text-align:center\"><img src=\"pic.png\" alt=\"\" "
                                    "style=\"width:45%\"></p>\n"},
        {"![](dir/pic.png){align=right}", "<p class=\"figure\" style=\"text-align:right\"><img src=\"pic.png\" "
                                          "alt=\"\"></p>\n"},
        {"$$\na<b\n$$", "<div class=\"math-block\">\\[a&lt;b\\]</div>\n"},
        {"1. one\n2. two\n\ntext\n\n- [x] done\n- [ ] open",
         "<ul class=\"plain\">\n<li><span class=\"mark\">1.</span>one</li>\n"
         "<li><span class=\"mark\">2.</span>two</li>\n</ul>\n<p>text</p>\n"
         "<ul class=\"plain\">\n<li><span class=\"mark\">☑</span>done</li>\n"
         "<li><span class=\"mark\">☐</span>open</li>\n</ul>\n"},
        {"*it* ~~gone~~ `c<d`", "<p><em>it</em> <del>gone</del> <code>c&lt;d</code></p>\n"},
        {"| h1 | h2 | h3 |\n|:--|:-:|--:|\n| a | b | c |",
         "<table><tr><th>h1</th><th style=\"text-align:center\">h2</th><th style=\"text-align:right\">h3</th></tr>"
         "<tr><td>a</td><td style=\"text-align:center\">b</td><td style=\"text-align:right\">c</td></tr></table>\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(body(buildDocumentHtml(QString::fromUtf8(c.markdown), u"t"_s)), QString::fromUtf8(c.html))
            << c.markdown;
}

TEST(DocumentHtml, LinksKeepOnlyWebAndMailTargetsWithEscapedAttributes)
{
    // A link with another scheme, or with none, loses its anchor but keeps its text. In an
    // accepted address the quotes and the ampersand are escaped, since they stand inside an
    // attribute.
    struct Case {
        const char *markdown;
        const char *html;
    } cases[] = {
        {"[go](https://x.org/?a=\"b\"&c)", "<p><a href=\"https://x.org/?a=&quot;b&quot;&amp;c\">go</a></p>\n"},
        {"[mail](mailto:me@x.org)", "<p><a href=\"mailto:me@x.org\">mail</a></p>\n"},
        {"[run](javascript:alert)", "<p>run</p>\n"},
        {"[file](file:///etc/passwd)", "<p>file</p>\n"},
        {"[rel](notes.md)", "<p>rel</p>\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(body(buildDocumentHtml(QString::fromUtf8(c.markdown), u"t"_s)), QString::fromUtf8(c.html))
            << c.markdown;

    // A raw quote in the file name would end the src attribute early, so the original sequence
    // must not appear in the output.
    const QString image = body(buildDocumentHtml(u"![](a\"b.png)"_s, u"t"_s));
    EXPECT_FALSE(image.contains(u"a\"b"_s)) << image.toStdString();
}

TEST(DocumentHtml, AnEmptyTitleBecomesNoteInTheInterfaceLanguage)
{
    setEnglishShown(false);
    EXPECT_TRUE(buildDocumentHtml(u"x"_s, u""_s).contains(u"<title>笔记</title>"_s));
    setEnglishShown(true);
    EXPECT_TRUE(buildDocumentHtml(u"x"_s, u""_s).contains(u"<title>Note</title>"_s));
    // Only a title of length zero is replaced; a single space is kept as it is.
    EXPECT_TRUE(buildDocumentHtml(u"x"_s, u" "_s).contains(u"<title> </title>"_s));
    setEnglishShown(false);
}

TEST(DocumentHtml, AnEmptyNoteGivesAnEmptyBody)
{
    const QString html = buildDocumentHtml(u""_s, u"t"_s);
    EXPECT_TRUE(html.endsWith(u"<body>\n</body>\n</html>\n"_s));
}

} // namespace
