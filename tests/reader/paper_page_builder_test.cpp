/*
 * Checks how the Markdown of a paper becomes an HTML page, at three depths: single formatters
 * called directly, the blocks of a page cut out by contentOf(), and the whole page with its theme,
 * annotations, policy and scripts. Many expected strings are compared whole, so a change in
 * attribute order, spacing or line breaks fails them. Much of the input tries to break out of its
 * place, such as a quote in an address or a closing script tag in an annotation, and must come out
 * as plain text. The display language is shared by the process, so the test that switches it also
 * switches it back.
 */
#include "app/common/tr.h"
#include "app/reader/paper_page_builder.h"
#include "app/reader/paper_page_script.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace PaperPageParts;

namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct InlineCase {
    const char *name;
    QString input;
    QString expected;
};

// The page's blocks: what lies between the article's opening and closing.
QString contentOf(const QString &html)
{
    // The line break belongs to the marker, so the result starts right at the first block.
    const qsizetype start = html.indexOf(u"<div class=\"page-content\">\n"_s);
    // Both closing tags are searched together, so the end of a div inside a block, such as a
    // table's wrapper, does not cut the content short.
    const qsizetype end = html.indexOf(u"</div></article>"_s);
    // A page without the markers gives an empty string, which fails the comparisons with expected
    // blocks.
    if (start < 0 || end < 0)
        return {};
    const qsizetype from = start + qsizetype(u"<div class=\"page-content\">\n"_s.size());
    return html.mid(from, end - from);
}

// Builds with no annotations and in the light theme, so only the Markdown decides the result.
QString content(const QString &markdown)
{
    return contentOf(buildPaperHtml(markdown, {}, false));
}

// Adds nothing of its own; it only ties the parameter type to the test.
class PaperInlineTest : public testing::TestWithParam<InlineCase> {};

TEST_P(PaperInlineTest, FormatsInlineMarkup)
{
    EXPECT_EQ(formatInline(GetParam().input), GetParam().expected);
}

// Two cases show where an address ends. In link_quote the first ")" closes it, so "alert(1"
// belongs to the address and the last ")" follows the link as text. In math_in_link_target the ")"
// lies inside a formula and does not close it. The function at the end names each test after its
// case, as in FormatsInlineMarkup/math_escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaperInlineTest,
    testing::Values(
        InlineCase{"plain", u"a < b & c"_s, u"a &lt; b &amp; c"_s},
        InlineCase{"strong_em_del_code", u"**b** *i* ~~s~~ `c<d`"_s,
                   u"<strong>b</strong> <em>i</em> <del>s</del> <code class=\"inline-code\">c&lt;d</code>"_s},
        // Math comes back escaped, so markup inside a formula stays text;
        // KaTeX reads the element's text, where it is "<" again.
        InlineCase{"math_escaped", u"if $a<b$ then"_s, u"if $a&lt;b$ then"_s},
        InlineCase{"math_injection", u"$<img src=x onerror=alert(1)>$"_s,
                   u"$&lt;img src=x onerror=alert(1)&gt;$"_s},
        InlineCase{"math_keeps_stars", u"$a*b*c$"_s, u"$a*b*c$"_s},
        InlineCase{"dollar_with_space_is_text", u"$ 5 and $ 6"_s, u"$ 5 and $ 6"_s},
        InlineCase{"tags_kept_lowercase", u"H<SUB>2</SUB>O <u>x</u>"_s, u"H<sub>2</sub>O <u>x</u>"_s},
        InlineCase{"other_tags_escaped", u"<b onclick=x>y</b>"_s, u"&lt;b onclick=x&gt;y&lt;/b&gt;"_s},
        InlineCase{"link", u"[a\\_b](https://x.org/a\\_b)"_s, u"<a href=\"https://x.org/a_b\">a_b</a>"_s},
        InlineCase{"link_quote", u"[x](https://x.org/\"onmouseover=alert(1))"_s,
                   u"<a href=\"https://x.org/&quot;onmouseover=alert(1\">x</a>)"_s},
        InlineCase{"javascript_link_stays_text", u"[x](javascript:alert(1))"_s, u"[x](javascript:alert(1))"_s},
        // A formula in a link's address is plain characters of the address,
        // its quotes escaped; in the label it stays a formula (text).
        InlineCase{"math_in_link_target", u"[x](https://a.org/$\"/onmouseover=\"alert(1)$)"_s,
                   u"<a href=\"https://a.org/$&quot;/onmouseover=&quot;alert(1)$\">x</a>"_s},
        InlineCase{"math_in_link_label", u"[$x<y$](https://a.org)"_s, u"<a href=\"https://a.org\">$x&lt;y$</a>"_s},
        InlineCase{"code_and_stars_in_link_target", u"[x](https://a.org/`c`*d*)"_s,
                   u"<a href=\"https://a.org/`c`*d*\">x</a>"_s},
        InlineCase{"tag_in_link_target", u"[x](https://a.org/<sub>)"_s,
                   u"<a href=\"https://a.org/&lt;sub&gt;\">x</a>"_s},
        InlineCase{"link_title_stays_text", u"[x](https://a.org \"t$\"/onclick=\"a$\")"_s,
                   u"[x](https://a.org \"t$\"/onclick=\"a$\")"_s},
        InlineCase{"citation_keys", u"see [ABC+21, DE19]"_s,
                   u"see <span class=\"cite\">[ABC<sup>+</sup>21, DE19]</span>"_s},
        InlineCase{"citation_as_math", u"$[\\mathrm{ABC}^{+}21]$"_s,
                   u"<span class=\"cite\">[ABC<sup>+</sup>21]</span>"_s},
        InlineCase{"t_iterations", u"run $(T iterations)"_s, u"run (T iterations)"_s}),
    [](const testing::TestParamInfo<InlineCase> &info) { return std::string(info.param.name); });

TEST(PaperPageBuilder, AcademicLayoutTable)
{
    struct Case {
        const char *markdown;
        bool academic;
    };
    // The last case has a title and no other sign, and is not a paper. Cases two, three and five
    // each add one sign to such a page, and one is enough. The fourth is the third with a point at
    // the end of the author line, which turns the answer around.
    const Case cases[] = {
        {"## 1 Intro\n\ntext", false},                  // no title
        {"# T\n\nplain line\n\n## 1. Intro", true},     // numbered section
        {"# T\n\n**A** and **B**\n\n## Intro", true},   // author line second
        {"# T\n\n**A** and **B**.\n\n## Intro", false}, // ends with a point
        {"# T\n\nAlice†\n\n## Intro", true},            // dagger
        {"# T\n\ntext\n\n## Intro", false},
    };
    // The text is decoded as UTF-8 because the dagger takes three bytes there; read byte by byte
    // it would not be one character.
    for (const Case &c : cases)
        EXPECT_EQ(looksLikeAcademicPaper(parseMarkdownBlocks(QString::fromUtf8(c.markdown))), c.academic)
            << c.markdown;
}

TEST(PaperPageBuilder, TitleAuthorsAndAbstract)
{
    // One character over the limit: 181 make an abstract, and the 180 used further down do not.
    // The text is a single repeated letter, so length alone decides.
    const QString abstract181 = QString(181, u'a');
    const QString html = content(u"# My Paper\n\n**Ann**1 **Bob**2 **Cy**1,2 **Dee**3\n\n"_s + abstract181
                                 + u"\n\n## 1 Intro\n\nbody"_s);
    EXPECT_TRUE(html.startsWith(u"<header class=\"paper-header\"><div class=\"title-rule-top\"></div><h1>My Paper</h1>"
                                u"<div class=\"title-rule-bottom\"></div><div class=\"paper-authors\">"_s))
        << qPrintable(html);
    // With four authors a line break follows the second. The three authors in AuthorsFormatting
    // are parted by spaces only.
    EXPECT_TRUE(html.contains(u"<span class=\"author\"><strong>Bob</strong><sup>2</sup></span><br/>"_s));
    EXPECT_TRUE(html.contains(u"<section class=\"abstract\"><p>"_s + abstract181 + u"</p></section>"_s));
    EXPECT_TRUE(html.contains(u"<h2>1 Intro</h2>"_s));

    // 180 characters is not an abstract; a later level-1 heading is a paragraph.
    const QString short180 = content(u"# T\n\n"_s + QString(180, u'b') + u"\n\n## 1 Intro\n\n# Again"_s);
    // Looks at the blocks only, so the word elsewhere in the page, in a style rule for instance,
    // could not disturb the check.
    EXPECT_FALSE(short180.contains(u"abstract"_s));
    EXPECT_TRUE(short180.contains(u"<p>Again</p>"_s));
    // Without a title, no paper layout at all.
    EXPECT_EQ(content(u"## 1 Intro"_s), u"<h2>1 Intro</h2>\n"_s);
}

TEST(PaperPageBuilder, AuthorsFormatting)
{
    EXPECT_EQ(formatAuthors(u"**Ann**1 **Bob**2 **Cy**3"_s),
              u"<div class=\"paper-authors\"><span class=\"author\"><strong>Ann</strong><sup>1</sup></span> "
              u"<span class=\"author\"><strong>Bob</strong><sup>2</sup></span> "
              u"<span class=\"author\"><strong>Cy</strong><sup>3</sup></span></div>"_s);
    // The label and the address differ on purpose: the address goes on with a quote and an x, so
    // the checks can tell which of the two went into href.
    const QString withLink = formatAuthors(
        u"**Ann**† **Bob**‡ †Uni A ‡Lab B [https://x.org/p](https://x.org/p\"x)"_s);
    EXPECT_TRUE(withLink.contains(u"<div class=\"paper-url\"><a href=\"https://x.org/p&quot;x\">https://x.org/p</a>"_s))
        << qPrintable(withLink);
    // An unescaped quote would end href early and turn the rest of the address into attributes.
    EXPECT_FALSE(withLink.contains(u"<a href=\"https://x.org/p\"x"_s));
    // Without bold names there is nothing to split by, so the line stays whole and gets no author
    // spans.
    EXPECT_EQ(formatAuthors(u"Ann and Bob"_s), u"<div class=\"paper-authors\">Ann and Bob</div>"_s);
}

TEST(PaperPageBuilder, FiguresAndCaptions)
{
    struct Case {
        QString markdown;
        bool caption;
    };
    // A caption needs "Figure" or "Fig.", a space, a number, and then a colon or a point; capitals
    // do not matter. "Fig.3:" fails only for its missing space.
    const Case cases[] = {
        {u"![](a.png)\n\nFigure 1: A cat."_s, true},
        {u"![](a.png)\n\nFig. 3: A cat."_s, true},
        {u"![](a.png)\n\nfigure 2. A cat."_s, true},
        {u"![](a.png)\n\nFig.3: A cat."_s, false},
        {u"![](a.png)\n\nA cat."_s, false},
    };
    for (const Case &c : cases) {
        const QString html = content(c.markdown);
        EXPECT_EQ(html.contains(u"<figcaption>"_s), c.caption) << qPrintable(c.markdown) << qPrintable(html);
    }
    // The bold part takes in the number and its colon; the rest of the caption stays plain.
    EXPECT_TRUE(content(u"![](a.png)\n\nFig. 3: A cat."_s)
                    .contains(u"<figcaption><strong>Fig. 3:</strong> A cat.</figcaption>"_s));
}

TEST(PaperPageBuilder, PictureNameCannotLeaveItsAttribute)
{
    // The name holds quotes, spaces and "=", enough to write a new attribute. They come out as
    // %22, %20 and %3D, so the whole name stays inside src.
    const QString html = content(u"![](a\" onerror=\"window.x=1\".png)"_s);
    EXPECT_EQ(html, u"<figure class=\"paper-figure\"><img src=\"images/a%22%20onerror%3D%22window.x%3D1%22.png\" "
                    u"alt=\"Figure\"></figure>\n"_s);
    // Names are listed as written, not percent-encoded, in the order they first appear; b.png is
    // used twice and listed once.
    EXPECT_EQ(paperPictureNames(u"![](b.png)\n\ntext\n\n![](a b.png)\n\n![](b.png)"_s),
              (QStringList{u"b.png"_s, u"a b.png"_s}));
}

TEST(PaperPageBuilder, HtmlTableSanitiser)
{
    struct Case {
        QString input;
        QString expected;
    };
    // Table tags are rewritten in lower case, and spans stay only when quoted: rowspan="2" is kept
    // while rowspan=2 is dropped. A script goes together with its text, but a div loses only its
    // tags. An entity already in the input, such as &amp;, is not escaped a second time.
    const Case cases[] = {
        {u"<table><TD ROWSPAN=\"2\" onclick=\"x()\">a</TD></table>"_s, u"<table><td rowspan=\"2\">a</td></table>"_s},
        {u"<table><td rowspan=2>a</td></table>"_s, u"<table><td>a</td></table>"_s},
        {u"<table><tr><th colspan=\"3\" rowspan=\"1\">h</th></tr></table>"_s,
         u"<table><tr><th colspan=\"3\" rowspan=\"1\">h</th></tr></table>"_s},
        {u"<table><script>alert(1)</script><tr><td>x<br/>y</td></tr></table>"_s,
         u"<table><tr><td>x<br>y</td></tr></table>"_s},
        {u"<table><tr><td><img src=x onerror=alert(1)>a</td></tr></table>"_s, u"<table><tr><td>a</td></tr></table>"_s},
        {u"<table><tr><td><div class=\"x\">1 &amp; 2</div></td></tr></table>"_s,
         u"<table><tr><td>1 &amp; 2</td></tr></table>"_s},
        // A "<" that opens no tag is shown as text.
        {u"<table><tr><td>a <!-- b</td></tr></table>"_s, u"<table><tr><td>a &lt;!-- b</td></tr></table>"_s},
        {u"<table><tr><td>x < 3</td></tr></table>"_s, u"<table><tr><td>x &lt; 3</td></tr></table>"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sanitizeHtmlTable(c.input), c.expected) << qPrintable(c.input);
    // The wrapper comes from the page builder, not from the sanitiser, whose results above have
    // none.
    EXPECT_TRUE(content(u"<table><tr><td>1</td></tr></table>"_s)
                    .startsWith(u"<div class=\"table-wrap\"><table><tr><td>1</td></tr></table></div>"_s));
}

TEST(PaperPageBuilder, MarkdownTables)
{
    // The colons in the second row set the alignment: ":--" is left and "--:" is right. It is
    // repeated on the body cells, and a formula in a cell is escaped as in running text.
    const QString html = content(u"| A | B |\n|:--|--:|\n| 1 | $x<y$ |"_s);
    EXPECT_EQ(html, u"<div class=\"table-wrap\"><table><thead><tr><th style=\"text-align:left\">A</th>"
                    u"<th style=\"text-align:right\">B</th></tr></thead><tbody><tr><td style=\"text-align:left\">1</td>"
                    u"<td style=\"text-align:right\">$x&lt;y$</td></tr></tbody></table></div>\n"_s);
}

TEST(PaperPageBuilder, AlgorithmBlocks)
{
    // The indent must survive, since it shows the nesting of the steps.
    EXPECT_EQ(formatAlgorithmLine(u"  if x and y then"_s),
              u"  <span class=\"alg-kw\">if</span> x <span class=\"alg-kw\">and</span> y "
              u"<span class=\"alg-kw\">then</span>"_s);
    // "end for" is marked as one keyword, not as two. The next check guards whole words: "format"
    // begins with "for" and must stay plain.
    EXPECT_EQ(formatAlgorithmLine(u"end for"_s), u"<span class=\"alg-kw\">end for</span>"_s);
    EXPECT_EQ(formatAlgorithmLine(u"format x"_s), u"format x"_s);
    EXPECT_EQ(formatAlgorithmLine(u"\t▷ note"_s), u"\t<span class=\"alg-comment\">▷ note</span>"_s);
    // The first line becomes the title. "Input:" is marked together with its colon, and the line
    // break before the closing tag leaves no empty line in the body.
    EXPECT_EQ(buildAlgorithmBlock(u"<div class=\"quillmere-algorithm\">\nAlgorithm 1 Sort\nInput: a\nreturn a\n</div>"_s),
              u"<div class=\"paper-algorithm\"><div class=\"paper-algorithm-title\">Algorithm 1 Sort</div>"
              u"<div class=\"paper-algorithm-body\"><span class=\"alg-kw\">Input:</span> a\n"
              u"<span class=\"alg-kw\">return</span> a</div></div>"_s);
}

TEST(PaperPageBuilder, BlocksListsAndFootnotes)
{
    // No blank line parts the bullets from "1. c", so the change of list kind alone has to close
    // one list and open the next.
    const QString html = buildPaperHtml(
        u"- a\n- [x] b\n1. c\n\n> q\n\n---\n\n$$\na<b\n$$\n\n```\nx<y\n```\n\n"
        u"Text<small><span id=\"n\">Note one</span></small> more\n\n> * Equal contribution."_s,
        {}, false);
    // The whole page is kept as well, because the footnotes are placed after the article and
    // contentOf() does not return them.
    const QString blocks = contentOf(html);
    // The inline note is taken out along with the space after it, which is why "Text" and "more"
    // meet. The quote beginning with "*" is missing here because it moves to the footnotes, while
    // "> q" stays a blockquote.
    EXPECT_TRUE(blocks.startsWith(u"<ul><li>a</li><li>☑ b</li></ul>\n<ol><li>c</li></ol>\n<blockquote>q</blockquote>\n"
                                  u"<hr />\n<div class=\"equation\">$$\na&lt;b\n$$</div>\n"
                                  u"<pre class=\"code-block\"><code>x&lt;y</code></pre>\n<p>Textmore</p>\n"_s))
        << qPrintable(blocks);
    EXPECT_TRUE(html.contains(u"<footer class=\"paper-footnotes\"><p>Note one</p><p>* Equal contribution.</p></footer>"_s))
        << qPrintable(html);
}

TEST(PaperPageBuilder, PageShellThemeAndAnnotations)
{
    NoteAnnotation a;
    a.uuid = u"u1"_s;
    a.noteUuid = u"n"_s;
    // Annotations are written as JSON inside a script element, where this text would end the
    // element and start one of its own.
    a.quote = u"</script><script>window.__pwned=1</script>"_s;
    a.comment = u"<!--<script>"_s;
    a.createdAt = 5;
    a.updatedAt = 7;
    const QString light = buildPaperHtml(u"# T"_s, {a}, false);
    EXPECT_TRUE(light.startsWith(u"<!DOCTYPE html>\n<html lang=\"en\" data-theme=\"paper\">"_s));
    EXPECT_TRUE(buildPaperHtml(u"# T"_s, {}, true).contains(u"data-theme=\"dark\""_s));
    // Only "</" is changed, to "<\/". JSON reads that as the same text, while the HTML parser no
    // longer sees a closing tag; the opening tag in the middle may stay.
    EXPECT_TRUE(light.contains(u"\"quote\":\"<\\/script><script>window.__pwned=1<\\/script>\""_s)) << qPrintable(light);
    // Inside a script this sequence makes the HTML parser pass over the next closing tag, so the
    // rest of the page would be taken as script.
    EXPECT_FALSE(light.contains(u"<!--<script>"_s));
    EXPECT_TRUE(light.contains(u"\"created_at\":5,\"updated_at\":7"_s));
    EXPECT_TRUE(light.contains(u"<link rel=\"stylesheet\" href=\"katex/katex.min.css\">"_s));
    EXPECT_TRUE(light.contains(u"id=\"tq-popover\""_s));
    // Pins the number of buttons that carry data-call, so adding or removing one means changing
    // this number too.
    EXPECT_EQ(light.count(u"<button data-call="_s), 7);
}

// The page's policy comes before any script, names exactly the page's two
// inline scripts by their hashes and its two script files by their paths,
// and allows no inline handler.
TEST(PaperPageBuilder, ContentSecurityPolicyNamesTheInlineScripts)
{
    NoteAnnotation a;
    a.uuid = u"u"_s;
    a.quote = u"q"_s;
    // Holds a formula, a link and an annotation, so the markup searched for handlers below is not
    // just an empty shell.
    const QString html = buildPaperHtml(u"# T\n\n$x$ and [l](https://a.org)"_s, {a}, false);
    static const QRegularExpression meta(u"<meta http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\">"_s);
    const QRegularExpressionMatch policy = meta.match(html);
    ASSERT_TRUE(policy.hasMatch());
    // A policy in a meta tag governs only what comes after it, so a script placed earlier would
    // run without it.
    EXPECT_LT(policy.capturedStart(), html.indexOf(u"<script"_s));
    const QString csp = policy.captured(1);
    for (const QString &directive : {u"default-src 'none'"_s, u"connect-src 'none'"_s, u"img-src 'self'"_s,
                                     u"base-uri 'none'"_s, u"form-action 'none'"_s})
        EXPECT_TRUE(csp.contains(directive)) << qPrintable(directive);
    EXPECT_FALSE(csp.contains(u"unsafe-eval"_s));
    EXPECT_FALSE(csp.contains(u"unsafe-hashes"_s));
    // Matches script tags without attributes, so the two file scripts are passed over. [\s\S] is
    // used because "." stops at a line break, and the lazy "*?" ends each match at its own closing
    // tag.
    static const QRegularExpression inlineScript(u"<script>([\\s\\S]*?)</script>"_s);
    int scripts = 0;
    for (const QRegularExpressionMatch &m : inlineScript.globalMatch(html)) {
        // A browser hashes the exact text between the tags, so it is taken unchanged here, line
        // breaks included. One more space in a script would need another hash.
        const QByteArray hash = QCryptographicHash::hash(m.captured(1).toUtf8(), QCryptographicHash::Sha256).toBase64();
        EXPECT_TRUE(csp.contains(u"'sha256-"_s + QString::fromLatin1(hash) + u'\'')) << "script " << scripts;
        ++scripts;
    }
    EXPECT_EQ(scripts, 2);
    // Together with the loop this works both ways: each inline script has its hash in the policy,
    // and the policy lists no further hash.
    EXPECT_EQ(csp.count(u"'sha256-"_s), 2);
    // Cuts out the one directive: from "script-src A; style-src B" it leaves " A". Searching the
    // whole policy for 'self' would find the one that img-src is allowed.
    const QString scriptSources = csp.section(u"script-src"_s, 1).section(u';', 0, 0);
    EXPECT_FALSE(scriptSources.contains(u"'self'"_s)) << qPrintable(scriptSources);
    static const QRegularExpression fileScript(u"<script defer src=\"([^\"]+)\"></script>"_s);
    int files = 0;
    for (const QRegularExpressionMatch &m : fileScript.globalMatch(html)) {
        // The space after the path makes the match end there, so a policy entry that merely begins
        // with the same path does not count.
        EXPECT_TRUE(scriptSources.contains(u"tessaline-paper://*/"_s + m.captured(1) + u' ')) << qPrintable(m.captured(1));
        ++files;
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(scriptSources.count(u"tessaline-paper://"_s), 2);
    static const QRegularExpression handler(u"<[^>]*\\son[a-z]+\\s*="_s, QRegularExpression::CaseInsensitiveOption);
    // The inline scripts are taken out first, since code in them could look like a handler
    // attribute. This works on a copy because remove() changes the string in place.
    const QString markup = QString(html).remove(inlineScript);
    EXPECT_FALSE(handler.match(markup).hasMatch()) << qPrintable(handler.match(markup).captured(0));
}

TEST(PaperPageBuilder, EnglishPageScript)
{
    // The page script is a function whose text follows this switch at the time of the call, so the
    // English script and page are both made before it is turned back.
    setEnglishShown(true);
    const QString english = kPaperAnnotationsJs();
    const QString page = buildPaperHtml(u"# T"_s, {}, false);
    // Turned back before the checks, as the setting would otherwise carry over into whatever test
    // runs next in this process.
    setEnglishShown(false);
    const QString chinese = kPaperAnnotationsJs();
    EXPECT_TRUE(english.contains(u">Translate</button>"_s));
    EXPECT_TRUE(english.contains(u"'Add Note'"_s));
    // Part of a condition in the script: both labels must be translated, whichever one is shown.
    EXPECT_TRUE(english.contains(u"'Pattern' : 'Phrase'"_s));
    EXPECT_TRUE(english.contains(u"'[句式]'"_s)); // kind markers stay
    EXPECT_FALSE(english.contains(u">批注</button>"_s));
    EXPECT_TRUE(chinese.contains(u">批注</button>"_s));
    // Checked on the built page, to show that the switch reaches it and not only the script text.
    EXPECT_TRUE(page.contains(u">Spotlight</button>"_s));
}

} // namespace
