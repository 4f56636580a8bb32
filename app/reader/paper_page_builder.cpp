/*
 * Turns a paper's Markdown into a complete HTML page for the reader. buildPaperHtml takes the
 * footnotes out, has parseMarkdownBlocks cut the rest into blocks and lets blocksHtml render them
 * in order, with formatInline handling the text inside a block. The toolbar, the annotations as
 * JSON and the page scripts go around that content, and a content security policy is computed from
 * the exact script texts. Nothing but constant patterns and lists is kept between calls; what
 * matters is the order of the steps inside each function.
 */
#include "app/reader/paper_page_builder.h"

#include "app/common/ecma_regex.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/reader/paper_page_script.h"
#include "app/reader/paper_page_style.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace PaperPageParts;

namespace {

using Opt = EcmaRegex::Option;

// Replaces every match's text by replacer's answer, keeping everything else.
QString replaceEach(const EcmaRegex &regex, const QString &text, const EcmaRegex::Replacer &replacer)
{
    return regex.replaceAll(text, replacer);
}

// False past the end of the list, so callers may ask about the block after the current one without
// checking the size first.
bool isParagraph(const QList<MdBlock> &blocks, qsizetype index)
{
    return index < blocks.size() && blocks[index].type == MdType::paragraph;
}

bool isListType(MdType type)
{
    return type == MdType::bullet || type == MdType::todo || type == MdType::ordered;
}

QString alignName(MdAlign align)
{
    return mdAlignName(align);
}

// A link's address as an attribute value. target is the matched address in
// the text as escaped so far; a formula slot in it gets its source back as
// plain characters, never as a formula.
QString linkTarget(QString target, const QStringList &maths)
{
    static const EcmaRegex mathSlot(u"@@MATH(\\d+)@@"_s);
    // Ampersands were escaped with the rest of the text and are left alone, or they would be
    // escaped twice. Angle brackets can still occur here, because formatInline puts its sub, sup
    // and u tags back before it looks for links.
    target.replace(u"\\_"_s, u"_"_s).replace(u'"', u"&quot;"_s).replace(u'\'', u"&#39;"_s);
    target.replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    return mathSlot.replaceAll(target, [&](const QRegularExpressionMatch &m) {
        const int index = m.captured(1).toInt();
        // The formula returns with its dollar signs; a slot number without a formula stays as
        // written.
        return index < maths.size() ? PaperPageParts::escapeAttribute(maths[index]) : m.captured(0);
    });
}

// A picture's address in the page: its name percent-encoded (an address
// the browser reads back as that name), under "images/".
QString pictureSource(const QString &name)
{
    // Slashes are exempt from the encoding, so a name with a subfolder keeps its path: "a/b 1.png"
    // becomes "images/a/b%201.png".
    return u"images/"_s + QString::fromLatin1(QUrl::toPercentEncoding(name, "/"));
}

// What takeFootnotes hands on: the text without the notes, ready for the block parser, and the
// trimmed inner text of each note.
struct Footnotes {
    QString markdown;
    QStringList notes;
};

// Small-span notes first, then the quoted "Equal contribution" notes, each
// in text order; both are taken out of the text.
Footnotes takeFootnotes(const QString &markdown)
{
    // Both patterns run on the raw text, while the "Equal contribution" lines still carry the ">"
    // that the second one looks for. A dot does not match a line break, so a note's text must
    // stand on one line.
    static const EcmaRegex small(u"<small><span[^>]*>(.*?)</span></small>\\s*"_s);
    static const EcmaRegex equal(u"^>\\s*([∗*†‡]\\s*Equal contribution\\.?.*)$"_s, Opt::Multiline);
    Footnotes result;
    QString text = replaceEach(small, markdown, [&](const QRegularExpressionMatch &m) {
        result.notes << trimText(m.captured(1));
        return QString();
    });
    text = replaceEach(equal, text, [&](const QRegularExpressionMatch &m) {
        result.notes << trimText(m.captured(1));
        return QString();
    });
    result.markdown = text;
    return result;
}

// Makes the label bold by putting Markdown asterisks around it before formatInline runs, so label
// and remainder are escaped alike: "Fig. 2. Results" becomes "**Fig. 2.** Results". Text without a
// label is formatted unchanged.
QString figureCaption(const QString &text)
{
    static const EcmaRegex label(u"^(Figure\\s+\\d+[:.]|Fig\\.\\s*\\d+[:.]|Table\\s+\\d+[:.])"_s, Opt::CaseInsensitive);
    const QRegularExpressionMatch m = label.match(text);
    if (!m.hasMatch())
        return formatInline(text);
    return formatInline(u"**"_s + m.captured(1) + u"**"_s + text.mid(m.capturedLength(0)));
}

// The colon or full stop after the number is required, so "Figure 3: Layout" is a caption while a
// sentence starting "Figure 3 shows" stays a paragraph.
bool isCaption(const QString &text)
{
    static const EcmaRegex caption(u"^(Figure|Fig\\.|Table)\\s+\\d+[:.]"_s, Opt::CaseInsensitive);
    return caption.contains(text);
}

// Chooses between an HTML table, an algorithm block and ordinary text, tested in that order. Blank
// text gives an empty string, which blocksHtml leaves out. The markers are searched in a
// lower-case copy, but the text itself is passed on with its case kept.
QString paragraphHtml(const QString &raw)
{
    const QString text = trimText(raw);
    if (text.isEmpty())
        return {};
    const QString lower = text.toLower();
    if (lower.contains(u"<table"_s) && lower.contains(u"</table>"_s))
        return u"<div class=\"table-wrap\">"_s + sanitizeHtmlTable(text) + u"</div>"_s;
    if (lower.contains(u"quillmere-algorithm"_s) && lower.contains(u"</div>"_s))
        return buildAlgorithmBlock(text);
    const QString cls = text.startsWith(u"**"_s) ? u" class=\"lead-para\""_s : QString();
    return u"<p"_s + cls + u'>' + formatInline(text) + u"</p>"_s;
}

QString listItemHtml(const MdBlock &block)
{
    QString prefix;
    if (block.type == MdType::todo)
        prefix = block.checked ? u"☑ "_s : u"☐ "_s;
    return u"<li>"_s + prefix + formatInline(block.text) + u"</li>"_s;
}

// Renders the blocks in order and sometimes takes following ones along: authors into the title
// header, a caption into its figure, further items into a list. Those branches move i forward, so
// that no block is rendered twice.
QString blocksHtml(const QList<MdBlock> &blocks)
{
    const bool academic = looksLikeAcademicPaper(blocks);
    bool titleSeen = false;
    bool sectionSeen = false;
    QStringList out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const MdBlock &block = blocks[i];
        // In this switch, continue goes on to the next block, while break leads to the paragraph
        // rendering below.
        switch (block.type) {
        case MdType::h1:
            if (titleSeen)
                break; // later level-1 headings are paragraphs
            titleSeen = true;
            if (academic) {
                QString header = u"<header class=\"paper-header\"><div class=\"title-rule-top\"></div><h1>"_s
                                 + escapeText(trimText(block.text)) + u"</h1><div class=\"title-rule-bottom\"></div>"_s;
                // Only authors directly after the title go into the header. Taking them here also
                // keeps an author line of more than 180 characters from being chosen as the
                // abstract.
                if (isParagraph(blocks, i + 1) && looksLikeAuthors(blocks[i + 1].text))
                    header += formatAuthors(blocks[++i].text);
                out << header + u"</header>"_s;
            } else {
                out << u"<h1 class=\"doc-title\">"_s + escapeText(trimText(block.text)) + u"</h1>"_s;
            }
            continue;
        case MdType::h2:
            sectionSeen = true;
            out << u"<h2>"_s + formatInline(block.text) + u"</h2>"_s;
            continue;
        case MdType::h3:
            out << u"<h3>"_s + formatInline(block.text) + u"</h3>"_s;
            continue;
        // Levels 4 to 6 all become h4, so the difference between them is not kept.
        case MdType::h4:
        case MdType::h5:
        case MdType::h6:
            out << u"<h4>"_s + formatInline(block.text) + u"</h4>"_s;
            continue;
        case MdType::math:
            // The dollar signs stay in the page because KaTeX's auto-render looks for them there.
            // The formula is escaped so that a "<" in it is not read as a tag.
            out << u"<div class=\"equation\">$$\n"_s + escapeText(block.text) + u"\n$$</div>"_s;
            continue;
        case MdType::image: {
            QString figure = u"<figure class=\"paper-figure\"><img src=\""_s + pictureSource(block.text)
                             + u"\" alt=\"Figure\">"_s;
            // A caption is used only when it follows the picture directly; ++i consumes it, or it
            // would appear again as a paragraph.
            if (isParagraph(blocks, i + 1) && isCaption(trimText(blocks[i + 1].text)))
                figure += u"<figcaption>"_s + figureCaption(trimText(blocks[++i].text)) + u"</figcaption>"_s;
            out << figure + u"</figure>"_s;
            continue;
        }
        case MdType::table:
            out << buildTable(block);
            continue;
        case MdType::code:
            out << u"<pre class=\"code-block\"><code>"_s + escapeText(block.text) + u"</code></pre>"_s;
            continue;
        case MdType::quote:
            out << u"<blockquote>"_s + formatInline(block.text) + u"</blockquote>"_s;
            continue;
        case MdType::hr:
            out << u"<hr />"_s;
            continue;
        case MdType::bullet:
        case MdType::todo:
        case MdType::ordered: {
            const bool ordered = block.type == MdType::ordered;
            QString list = ordered ? u"<ol>"_s : u"<ul>"_s;
            qsizetype j = i;
            while (j < blocks.size() && isListType(blocks[j].type) && (blocks[j].type == MdType::ordered) == ordered)
                list += listItemHtml(blocks[j++]);
            // One back, because the loop's own ++i then steps to the first block after the list.
            i = j - 1;
            out << list + (ordered ? u"</ol>"_s : u"</ul>"_s);
            continue;
        }
        case MdType::paragraph:
            // The abstract is the first paragraph over 180 characters between the title and the
            // first level-2 heading. Shorter ones, such as a date line, stay ordinary and do not
            // end the search; setting sectionSeen makes sure that no second abstract follows.
            if (academic && titleSeen && !sectionSeen && trimText(block.text).size() > 180) {
                sectionSeen = true;
                out << u"<section class=\"abstract\"><p>"_s + formatInline(trimText(block.text)) + u"</p></section>"_s;
                continue;
            }
            break;
        }
        const QString html = paragraphHtml(block.text);
        if (!html.isEmpty())
            out << html;
    }
    QString html;
    for (const QString &piece : out)
        html += piece + u'\n';
    return html;
}

// A toolbar button calls the page function named by "data-call" with
// "data-arg" (the button itself when there is none); the page's own script
// binds the clicks, since the page runs no inline handlers.
QString toolbarButton(const QString &call, const QString &arg, const QString &label, const QString &tooltip = {},
                      const QString &cls = {})
{
    // call, arg and cls are written as they stand, so they must be plain words without quotes;
    // label and tooltip may hold any text, since they are escaped.
    QString attributes = u" data-call=\""_s + call + u'"';
    if (!arg.isEmpty())
        attributes += u" data-arg=\""_s + arg + u'"';
    if (!tooltip.isEmpty())
        attributes += u" title=\""_s + escapeAttribute(tooltip) + u'"';
    if (!cls.isEmpty())
        attributes += u" class=\""_s + cls + u'"';
    return u"<button"_s + attributes + u'>' + escapeText(label) + u"</button>"_s;
}

// The "active" class shows the gloss button as switched on from the start. The resize arguments
// are steps added to the font size, which starts at 16.5: A+ gives 17.5 and so on up to 21.5, then
// stops at 22, and A- reaches its limit of 13.5 after three clicks.
QString toolbarHtml()
{
    return u"<div class=\"toolbar\">"_s
           + toolbarButton(u"toggleSpotlight"_s, {}, trPair(u"聚光灯"_s, u"Spotlight"_s),
                           trPair(u"常驻段落聚光灯"_s, u"Keep paragraph spotlight active"_s))
           + toolbarButton(u"toggleLangNotes"_s, {}, trPair(u"标注"_s, u"Gloss"_s),
                           trPair(u"显示或隐藏生词与搭配句式标注"_s, u"Show or hide vocabulary & phrase glosses"_s),
                           u"active"_s)
           + toolbarButton(u"setTheme"_s, u"paper"_s, trPair(u"纸面"_s, u"Paper"_s))
           + toolbarButton(u"setTheme"_s, u"sepia"_s, trPair(u"护眼"_s, u"Sepia"_s))
           + toolbarButton(u"setTheme"_s, u"dark"_s, trPair(u"暗黑"_s, u"Dark"_s))
           + toolbarButton(u"resize"_s, u"-1"_s, u"A-"_s) + toolbarButton(u"resize"_s, u"1"_s, u"A+"_s) + u"</div>\n"_s;
}

// The script files the page loads, relative to its folder.
const QStringList &scriptFiles()
{
    // The script tags and the security policy both read this list, so a file added here is loaded
    // and permitted together. KaTeX stands before auto-render, which needs it, as deferred scripts
    // run in document order.
    static const QStringList files = {u"katex/katex.min.js"_s, u"katex/auto-render.min.js"_s};
    return files;
}

// The host serves the page at this scheme, one host per view; a script file
// is named on any of them by its exact path, so no other file of the
// folder (a picture named "x.js") can run.
constexpr QLatin1StringView kPageScheme("tessaline-paper");

// What the page may load and run: its own scripts (the two inline ones by
// their hashes, the KaTeX files by their paths), styles, pictures and fonts
// from its own folder, and nothing else: no inline handler, no request of
// its own (fetch, XHR), no frame, form or other base.
QString contentSecurityPolicy(const QStringList &inlineScripts)
{
    QString scripts;
    for (const QString &file : scriptFiles())
        scripts += u" "_s + kPageScheme + u"://*/"_s + file;
    // The browser hashes the text between the script tags byte for byte, so the strings passed in
    // must be exactly those written into the page, line breaks included.
    for (const QString &script : inlineScripts)
        scripts += u" 'sha256-"_s
                   + QString::fromLatin1(QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256).toBase64())
                   + u'\'';
    // Inline styles have to be permitted because the page carries its own style element and
    // buildTable sets cell alignment through style attributes.
    return u"default-src 'none'; script-src"_s + scripts
           + u"; style-src 'self' 'unsafe-inline'; img-src 'self'; font-src 'self'; connect-src 'none'; "
             u"media-src 'none'; object-src 'none'; frame-src 'none'; worker-src 'none'; base-uri 'none'; "
             u"form-action 'none'"_s;
}

// The text of the script element in markup the builder itself made.
QString ownScriptText(const QString &markup)
{
    // Expects one script element whose opening tag has no attributes; without it the result is
    // empty. The 8 below is the length of that tag: with "a()" as the script, open is 0, close is
    // 11 and mid(8, 3) returns "a()".
    const qsizetype open = markup.indexOf(u"<script>"_s);
    const qsizetype close = markup.lastIndexOf(u"</script>"_s);
    if (open < 0 || close < open)
        return {};
    return markup.mid(open + 8, close - open - 8);
}

const char *const kHead = R"HTML(<meta name="viewport" content="width=device-width, initial-scale=1.0">
<link rel="stylesheet" href="katex/katex.min.css">
)HTML";

QString headScripts()
{
    QString tags;
    for (const QString &file : scriptFiles())
        tags += u"<script defer src=\""_s + file + u"\"></script>\n"_s;
    return tags;
}

// Deferred scripts (KaTeX and its auto-render) have run when the document
// is parsed.
const char *const kToolbarScript = R"JS(
var __paperFontSize = 16.5;
function setTheme(t) { document.documentElement.setAttribute('data-theme', t); }
function resize(d) {
  __paperFontSize = Math.min(22, Math.max(13.5, __paperFontSize + d));
  document.documentElement.style.setProperty('--font-size', __paperFontSize + 'px');
}
Array.prototype.forEach.call(document.querySelectorAll('.toolbar button[data-call]'), function (button) {
  button.addEventListener('click', function () {
    var call = button.getAttribute('data-call'), arg = button.getAttribute('data-arg');
    var fn = window[call];
    if (typeof fn !== 'function') return;
    fn(arg === null ? button : (call === 'resize' ? Number(arg) : arg));
  });
});
document.addEventListener('DOMContentLoaded', function () {
  if (typeof renderMathInElement === 'function')
    renderMathInElement(document.body, {delimiters: [{left: '$$', right: '$$', display: true},
      {left: '$', right: '$', display: false}], throwOnError: false});
});
)JS";

} // namespace

namespace PaperPageParts {

// Works in a single pass, so the ampersand of an entity just written is not escaped again: "a<b&c"
// gives "a&lt;b&amp;c". Quotes stay, which suits text between tags; attribute values need
// escapeAttribute.
QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

// The quotes are replaced after escapeText; the other way round, the ampersands of their entities
// would be escaped too.
QString escapeAttribute(const QString &text)
{
    return escapeText(text).replace(u'"', u"&quot;"_s).replace(u'\'', u"&#39;"_s);
}

// Requires a level-1 heading somewhere, plus either a numbered level-2 heading or an author line
// as the second block. "1. Introduction" and "2 Method" count as numbered; "3.1 Setup" does not,
// since a space must follow the first number and its dot.
bool looksLikeAcademicPaper(const QList<MdBlock> &blocks)
{
    static const EcmaRegex numbered(u"^\\d+\\.?\\s+[A-Za-z]"_s);
    bool hasTitle = false;
    bool hasNumberedSection = false;
    for (const MdBlock &block : blocks) {
        hasTitle = hasTitle || block.type == MdType::h1;
        hasNumberedSection = hasNumberedSection || (block.type == MdType::h2 && numbered.contains(block.text));
    }
    if (!hasTitle)
        return false;
    return hasNumberedSection || (isParagraph(blocks, 1) && looksLikeAuthors(blocks[1].text));
}

// A dagger mark is enough by itself. Without one, the text needs at least two bold spans and must
// not end in a full stop, which would suggest a sentence. Anything over 420 characters is refused
// before either test.
bool looksLikeAuthors(const QString &text)
{
    static const EcmaRegex bold(u"\\*\\*[^*]+\\*\\*"_s);
    if (text.size() > 420)
        return false;
    if (text.contains(u'†') || text.contains(u'‡'))
        return true;
    return bold.globalMatch(text).size() >= 2 && !text.endsWith(u'.');
}

// Splits an author paragraph into names with their marks, an affiliation and a link, and puts them
// out in that order. "**A**1 **B**2 †Lab" gives A with a raised 1, B with a raised 2 and "†Lab" on
// its own line below. Without bold names the whole paragraph is formatted as ordinary text.
QString formatAuthors(const QString &raw)
{
    static const EcmaRegex link(u"\\[(https?://[^\\]]+)\\]\\((https?://[^)]+)\\)"_s);
    static const EcmaRegex affiliation(u"([†‡][A-Z][^\\n]*)$"_s);
    static const EcmaRegex name(u"\\*\\*([^*]+)\\*\\*([^\\*]*)"_s);
    QString text = trimText(raw);
    const QList<QRegularExpressionMatch> names = name.globalMatch(text);
    if (names.isEmpty())
        return u"<div class=\"paper-authors\">"_s + formatInline(raw) + u"</div>"_s;

    QString linkHtml;
    // Link and affiliation are cut off before the names are read, because the name pattern takes
    // everything up to the next asterisk as the mark and would put them into the last author's
    // superscript.
    if (const QRegularExpressionMatch m = link.match(text); m.hasMatch()) {
        linkHtml = u"<div class=\"paper-url\"><a href=\""_s + escapeAttribute(m.captured(2)) + u"\">"_s
                   + escapeText(m.captured(1)) + u"</a></div>"_s;
        text = trimText(text.left(m.capturedStart(0)));
    }
    QString affilHtml;
    // The capital letter right after the sign tells an affiliation from a mark on a name: "†Lab"
    // matches, the dagger in "**A**† **B**" does not. The match runs to the end of the text.
    if (const QRegularExpressionMatch m = affiliation.match(text); m.hasMatch()) {
        QString affil = escapeText(m.captured(1));
        affil.replace(u"†"_s, u"<sup>†</sup>"_s).replace(u"‡"_s, u"<sup>‡</sup>"_s);
        affilHtml = u"<div class=\"paper-affil\">"_s + affil + u"</div>"_s;
        text = trimText(text.left(m.capturedStart(0)));
    }
    QStringList spans;
    for (const QRegularExpressionMatch &m : name.globalMatch(text))
        spans << u"<span class=\"author\"><strong>"_s + escapeText(trimText(m.captured(1))) + u"</strong><sup>"_s
                     + escapeText(trimText(m.captured(2))) + u"</sup></span>"_s;
    QString authors;
    // Up to three authors share one line; with more, the first two stand alone and the rest follow
    // a line break, so five are split into two and three.
    if (spans.size() <= 3)
        authors = spans.join(u' ');
    else
        authors = spans.mid(0, 2).join(u' ') + u"<br/>"_s + spans.mid(2).join(u' ');
    return u"<div class=\"paper-authors\">"_s + authors + u"</div>"_s + affilHtml + linkHtml;
}

// Formats the text inside a block in steps whose order matters. Formulas and the permitted tags
// are first swapped for numbered slots, then the text is escaped, and only after that do links,
// emphasis, code and citations add markup, which escaping would otherwise destroy. The slots for
// formulas and addresses are filled last.
QString formatInline(const QString &input)
{
    static const EcmaRegex mathCite(u"\\$\\s*((?:\\\\left)?\\[[^\\]]*\\+\\}?[^\\]]*(?:\\\\right)?\\])\\s*\\$"_s);
    static const EcmaRegex textCommand(u"\\\\(?:mathrm|text)\\{([^}]*)\\}"_s);
    static const EcmaRegex superPlus(u"\\^\\{?\\+\\}?"_s);
    static const EcmaRegex inlineMath(u"(?<![\\\\$])\\$(?!\\s)([^$\\n]+?)(?<!\\s)\\$(?!\\$)"_s);
    static const EcmaRegex tag(u"</?(?:sub|sup|u)>"_s, Opt::CaseInsensitive);
    static const EcmaRegex link(u"\\[([^\\]]+)\\]\\s*\\((https?://[^)\\s]+)\\)"_s);
    static const EcmaRegex strong(u"\\*\\*([^*]+)\\*\\*"_s);
    static const EcmaRegex em(u"(?<!\\*)\\*([^*\\n]+)\\*(?!\\*)"_s);
    static const EcmaRegex del(u"~~([^~\\n]+)~~"_s);
    static const EcmaRegex code(u"`([^`\\n]+)`"_s);
    static const EcmaRegex cite(u"\\[([A-Z]{2,5}[+⁺]?\\d{2}(?:,\\s*[A-Z]{2,5}[+⁺]?\\d{2})*)\\]"_s);
    static const EcmaRegex slot(u"@@(MATH|HREF)(\\d+)@@"_s);
    static const EcmaRegex tagSlot(u"@@TAG(\\d+)@@"_s);

    // Some citations arrive as formulas and are turned back into plain keys before formulas are
    // collected: "$[\mathrm{ABC}^{+}20]$" loses its command, then its raised plus becomes "⁺",
    // leaving "[ABC⁺20]" for the citation step further down.
    QString text = replaceEach(mathCite, input, [](const QRegularExpressionMatch &m) {
        QString key = m.captured(1);
        key.replace(u"\\left["_s, u"["_s).replace(u"\\right]"_s, u"]"_s);
        key = textCommand.replaceAll(key, [](const QRegularExpressionMatch &c) { return c.captured(1); });
        key = superPlus.replaceAll(key, [](const QRegularExpressionMatch &) { return u"⁺"_s; });
        return key.remove(u' ');
    });
    // Drops this dollar sign before the formula search, so that it cannot pair with a later one.
    text.replace(u"$(T iterations"_s, u"(T iterations"_s);

    QStringList maths;
    // A formula may not begin or end with a space, so in "costs $5 and $6" nothing matches and
    // both amounts stay text. Escaped and doubled dollar signs are passed over too.
    text = replaceEach(inlineMath, text, [&](const QRegularExpressionMatch &m) {
        maths << m.captured(0);
        return u"@@MATH"_s + QString::number(maths.size() - 1) + u"@@"_s;
    });
    QStringList tags;
    // Only sub, sup and u tags without attributes are kept as markup; other tags are shown as text
    // after the escaping below. Formulas are already in slots, so a tag inside one is left to the
    // formula.
    text = replaceEach(tag, text, [&](const QRegularExpressionMatch &m) {
        tags << m.captured(0).toLower();
        return u"@@TAG"_s + QString::number(tags.size() - 1) + u"@@"_s;
    });
    text = escapeText(text);
    text = tagSlot.replaceAll(text, [&](const QRegularExpressionMatch &m) {
        const int index = m.captured(1).toInt();
        return index < tags.size() ? tags[index] : m.captured(0);
    });
    // A link's address waits in a slot of its own until the end, so that no
    // later step (emphasis, code, a formula) can put markup into the href.
    QStringList hrefs;
    // Runs before the citation step, so a bracketed key followed by an address becomes a link.
    // Only http and https addresses match; others stay text. The label remains in the text, where
    // the later steps can still format it.
    text = link.replaceAll(text, [&](const QRegularExpressionMatch &m) {
        QString label = m.captured(1);
        label.replace(u"\\_"_s, u"_"_s);
        hrefs << linkTarget(m.captured(2), maths);
        return u"<a href=\"@@HREF"_s + QString::number(hrefs.size() - 1) + u"@@\">"_s + label + u"</a>"_s;
    });
    // Strong comes before em: once the double asterisks are used up, the single ones that remain
    // can be read as emphasis.
    text = strong.replaceAll(text, [](const QRegularExpressionMatch &m) {
        return u"<strong>"_s + m.captured(1) + u"</strong>"_s;
    });
    text = em.replaceAll(text, [](const QRegularExpressionMatch &m) { return u"<em>"_s + m.captured(1) + u"</em>"_s; });
    text = del.replaceAll(text, [](const QRegularExpressionMatch &m) { return u"<del>"_s + m.captured(1) + u"</del>"_s; });
    text = code.replaceAll(text, [](const QRegularExpressionMatch &m) {
        return u"<code class=\"inline-code\">"_s + m.captured(1) + u"</code>"_s;
    });
    // A key is two to five capitals, an optional plus and two digits, with several keys separated
    // by commas: "[AB19, CDE+20]" matches, a plain "[12]" does not.
    text = cite.replaceAll(text, [](const QRegularExpressionMatch &m) {
        QString keys = m.captured(1);
        // The ASCII plus has to go first. In the other order, the plus written for "⁺" would be
        // wrapped a second time.
        keys.replace(u"+"_s, u"<sup>+</sup>"_s).replace(u"⁺"_s, u"<sup>+</sup>"_s);
        return u"<span class=\"cite\">["_s + keys + u"]</span>"_s;
    });
    // The formula goes back escaped, and only into text: KaTeX reads the
    // element's text, where "&lt;" is "<" again, and markup in a formula
    // never becomes markup.
    return slot.replaceAll(text, [&](const QRegularExpressionMatch &m) {
        const int index = m.captured(2).toInt();
        const QStringList &values = m.captured(1) == u"MATH"_s ? maths : hrefs;
        if (index >= values.size())
            return m.captured(0);
        // Addresses were made ready for the attribute by linkTarget, so escaping them again here
        // would spoil their entities.
        return m.captured(1) == u"MATH"_s ? escapeText(values[index]) : values[index];
    });
}

// The first row is the header and the rest form the body; without rows the result is empty. Rows
// are neither padded nor cut to the header's length.
QString buildTable(const MdBlock &block)
{
    if (!block.rows || block.rows->isEmpty())
        return {};
    const QList<QStringList> &rows = *block.rows;
    auto cells = [&](const QStringList &row, const QString &cellTag) {
        QString html;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // A column with no alignment given, or beyond the end of the alignment list, is set
            // left.
            const QString align = block.aligns && c < block.aligns->size() ? alignName(block.aligns->at(c)) : u"left"_s;
            html += u'<' + cellTag + u" style=\"text-align:"_s + align + u"\">"_s + formatInline(row[c]) + u"</"_s
                    + cellTag + u'>';
        }
        return html;
    };
    QString html = u"<div class=\"table-wrap\"><table><thead><tr>"_s + cells(rows.first(), u"th"_s)
                   + u"</tr></thead><tbody>"_s;
    for (qsizetype r = 1; r < rows.size(); ++r)
        html += u"<tr>"_s + cells(rows[r], u"td"_s) + u"</tr>"_s;
    return html + u"</tbody></table></div>"_s;
}

// Writes each permitted tag anew from its name instead of copying it, so attributes disappear
// except numeric row and column spans on cells: a td with colspan="2" and width="40" keeps only
// the colspan. Script, style, iframe and object elements go together with their content; other
// tags that are not permitted go alone and leave their text behind.
QString sanitizeHtmlTable(const QString &input)
{
    static const EcmaRegex dropped(u"<(script|style|iframe|object)[^>]*>[\\s\\S]*?</\\1>"_s, Opt::CaseInsensitive);
    static const EcmaRegex tag(u"<(/?)([a-zA-Z][a-zA-Z0-9]*)([^>]*)>"_s);
    static const EcmaRegex spanAttribute(u"\\b(rowspan|colspan)\\s*=\\s*\"(\\d+)\""_s, Opt::CaseInsensitive);
    static const QStringList allowed = {u"table"_s, u"thead"_s, u"tbody"_s, u"tfoot"_s, u"tr"_s,
                                        u"th"_s,    u"td"_s,    u"sup"_s,   u"sub"_s,   u"u"_s,
                                        u"b"_s,     u"strong"_s, u"i"_s,    u"em"_s,    u"br"_s};
    const QString text = dropped.replaceAll(input, [](const QRegularExpressionMatch &) { return QString(); });
    // Text between the tags keeps its entities, but a "<" or ">" that no
    // allowed tag accounts for (a stray "<img" cut off by the converter) is
    // shown as text rather than left for the browser to read as markup.
    QString out;
    qsizetype last = 0;
    tag.forEachMatch(text, [&](QRegularExpressionMatch &&m) {
        // escapeText would not do here, since it would also escape the ampersands of entities
        // already in the table.
        out += text.mid(last, m.capturedStart(0) - last).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        // Moved on before the name is checked, so a tag that is not permitted is skipped and not
        // copied with the next stretch of text.
        last = m.capturedEnd(0);
        const QString name = m.captured(2).toLower();
        if (!allowed.contains(name))
            return;
        if (!m.captured(1).isEmpty()) {
            out += u"</"_s + name + u'>';
            return;
        }
        QString attributes;
        if (name == u"td"_s || name == u"th"_s) {
            spanAttribute.forEachMatch(m.captured(3), [&](QRegularExpressionMatch &&a) {
                attributes += u' ' + a.captured(1).toLower() + u"=\""_s + a.captured(2) + u'"';
            });
        }
        out += u'<' + name + attributes + u'>';
    });
    // The text after the last tag; when no tag was found, this is the whole input.
    out += text.mid(last).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    return out;
}

// Removes the surrounding div, sets a first line like "Algorithm 1" apart as the title and formats
// the remaining lines one at a time. The patterns are tied to the two ends of the text, so it must
// arrive trimmed, as paragraphHtml passes it.
QString buildAlgorithmBlock(const QString &input)
{
    static const EcmaRegex openDiv(u"^<div[^>]*>\\s*"_s, Opt::CaseInsensitive);
    static const EcmaRegex closeDiv(u"\\s*</div>$"_s, Opt::CaseInsensitive);
    static const EcmaRegex titleLine(u"^\\s*Algorithm\\s+\\d+"_s, Opt::CaseInsensitive);
    // The white space after the tag goes too, so the title is still the first line when the tag
    // stands on a line of its own.
    QString text = openDiv.replaceAll(input, [](const QRegularExpressionMatch &) { return QString(); });
    text = closeDiv.replaceAll(text, [](const QRegularExpressionMatch &) { return QString(); });
    QStringList lines = text.split(u'\n');
    QString title;
    if (!lines.isEmpty() && titleLine.contains(lines.first()))
        title = trimText(lines.takeFirst());
    QStringList body;
    for (const QString &line : lines)
        body << formatAlgorithmLine(line);
    QString html = u"<div class=\"paper-algorithm\">"_s;
    if (!title.isEmpty())
        html += u"<div class=\"paper-algorithm-title\">"_s + formatInline(title) + u"</div>"_s;
    return html + u"<div class=\"paper-algorithm-body\">"_s + body.join(u'\n') + u"</div></div>"_s;
}

// Marks the keyword at the start of a line and the joining words inside it. "if a and b then" gets
// three spans: "if" from the first pattern, "and" and "then" from the second.
QString formatAlgorithmLine(const QString &line)
{
    // Longer phrases need care with the order: "else if" stands before "else", or its "if" would
    // stay unmarked. The lookahead keeps "for" from matching in "format".
    static const EcmaRegex keyword(
        u"^(Input:|Output:|Require:|Ensure:|else if|if|else|end if|for|end for|while|end while|return)(?![A-Za-z0-9_])"_s);
    static const EcmaRegex joiner(u"(<[^>]*>)|\\b(then|and|or)\\b"_s);
    qsizetype indent = 0;
    while (indent < line.size() && line[indent].isSpace())
        ++indent;
    // The indent is set aside because the keyword pattern is tied to the start of the text; it is
    // put back unchanged in front of the result.
    const QString lead = line.left(indent);
    const QString rest = line.mid(indent);
    // A comment line gets no keyword marks, so an "if" or "and" in its prose stays plain.
    if (rest.startsWith(u'▷'))
        return lead + u"<span class=\"alg-comment\">"_s + formatInline(rest) + u"</span>"_s;
    QString html = keyword.replaceAll(formatInline(rest), [](const QRegularExpressionMatch &m) {
        return u"<span class=\"alg-kw\">"_s + m.captured(1) + u"</span>"_s;
    });
    // The first alternative consumes whole tags and returns them as they are, so a word inside an
    // attribute, such as "and" in an address, is not wrapped in a span.
    html = joiner.replaceAll(html, [](const QRegularExpressionMatch &m) {
        if (m.hasCaptured(1))
            return m.captured(1);
        return u"<span class=\"alg-kw\">"_s + m.captured(2) + u"</span>"_s;
    });
    return lead + html;
}

QString annotationsJson(const QList<NoteAnnotation> &annotations)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NoteAnnotation &annotation : annotations)
        list.push_back(annotation.toJson());
    // Bytes that are not valid UTF-8 become the replacement character; by default the dump would
    // throw on them.
    QString json = QString::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Neither a closing tag nor a comment opener may end or confuse the
    // script element the list is written into.
    return json.replace(u"</"_s, u"<\\/"_s).replace(u"<!--"_s, u"\\u003c!--"_s);
}

} // namespace PaperPageParts

// Content is rendered first, then the scripts are composed, then the policy that names their
// hashes, because the policy stands in the head, ahead of everything it describes. dark only
// selects the theme the page opens with.
QString buildPaperHtml(const QString &markdown, const QList<NoteAnnotation> &annotations, bool dark)
{
    const Footnotes footnotes = takeFootnotes(markdown);
    QString content = blocksHtml(parseMarkdownBlocks(footnotes.markdown));
    if (!footnotes.notes.isEmpty()) {
        content += u"<footer class=\"paper-footnotes\">"_s;
        for (const QString &note : footnotes.notes)
            content += u"<p>"_s + formatInline(note) + u"</p>"_s;
        content += u"</footer>\n"_s;
    }
    // The annotations are assigned before the toolbar code in one script element, so a single hash
    // covers both, and it changes with every change to the annotations.
    const QString pageScript = u"\nwindow.__INITIAL_ANNOTATIONS__ = "_s + annotationsJson(annotations) + u";"_s
                               + QString::fromUtf8(kToolbarScript);
    const QString pageEnd = kPaperAnnotationsJs();
    // From here on pageScript and pageEnd must be written out unchanged; even an added line break
    // inside a script would make the browser refuse to run it.
    const QString policy = contentSecurityPolicy({pageScript, ownScriptText(pageEnd)});
    QString html = u"<!DOCTYPE html>\n<html lang=\"en\" data-theme=\""_s + (dark ? u"dark"_s : u"paper"_s)
                   + u"\">\n<head>\n<meta charset=\"UTF-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\""_s
                   + policy + u"\">\n"_s + QString::fromUtf8(kHead) + headScripts() + u"<style>"_s + paperPageStyle()
                   + u"</style>\n</head>\n<body>\n"_s;
    html += toolbarHtml();
    html += u"<article class=\"page\"><div class=\"page-content\">\n"_s + content + u"</div></article>\n"_s;
    // Has to follow the toolbar, because the script looks up the buttons as soon as it runs. It
    // also comes before pageEnd, so the annotations are set by the time the script in there
    // starts.
    html += u"<script>"_s + pageScript + u"</script>\n"_s;
    html += pageEnd;
    return html + u"\n</body>\n</html>\n"_s;
}

// Lists the pictures in order of first appearance, each name once. It parses the same
// footnote-free text as buildPaperHtml, so the names are those the page's figures refer to.
QStringList paperPictureNames(const QString &markdown)
{
    QStringList names;
    for (const MdBlock &block : parseMarkdownBlocks(takeFootnotes(markdown).markdown)) {
        if (block.type == MdType::image && !names.contains(block.text))
            names << block.text;
    }
    return names;
}
