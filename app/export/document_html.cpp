/*
 * Turns Markdown into one self-contained page for printing. buildDocumentHtml parses the text into
 * blocks, decides from them whether the page needs the formula scripts, then writes the blocks in
 * order, gathering neighbouring list items into one list. Block text goes through _inline, which
 * escapes each run before adding tags, while code and formula blocks are only escaped. The address
 * of the formula script is shared state for the whole process, so it must be set before the page
 * that should use it is built.
 */
#include "app/export/document_html.h"

#include "app/common/tr.h"
#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_blocks.h"

#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString g_mathScriptBase = QString::fromLatin1(kHostMathScriptBase);

// The heading tails below depend on the body text: two lines take 2 × 15px × 1.8 = 54px, and the
// 18px below an h1 make that 72px; 10, 8 and 6px give 64, 62 and 60px for the other levels.
// Whoever changes the body font size, its line height or a heading's lower margin must change
// these heights too, and each negative margin must stay equal to its height or the text below
// shifts.
const QString kStyleSheet = uR"css(<style>
@page { size: A4; margin: 20mm 18mm; }
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; background: #ffffff; }
body { color: #1c1c1e; font-family: -apple-system, "PingFang SC", "Helvetica Neue", "Microsoft YaHei", sans-serif; font-size: 15px; line-height: 1.8; -webkit-font-smoothing: antialiased; }
h1, h2, h3, h4 { color: #111114; line-height: 1.4; page-break-after: avoid; }
h1 { font-size: 25px; margin: 0 0 18px; font-weight: 700; }
h2 { font-size: 20px; margin: 28px 0 10px; font-weight: 700; }
h3 { font-size: 17px; margin: 22px 0 8px; font-weight: 600; }
h4 { font-size: 15.5px; margin: 18px 0 6px; font-weight: 600; }
h1, h2, h3, h4 { break-inside: avoid; }
h1::after, h2::after, h3::after, h4::after { content: ""; display: block; }
h1::after { height: 72px; margin-bottom: -72px; }
h2::after { height: 64px; margin-bottom: -64px; }
h3::after { height: 62px; margin-bottom: -62px; }
h4::after { height: 60px; margin-bottom: -60px; }
p { margin: 0 0 14px; }
blockquote { margin: 0 0 14px; padding: 2px 0 2px 14px; border-left: 3px solid #c8c8ce; color: #5c5c63; }
pre { margin: 0 0 14px; padding: 12px 14px; background: #f5f5f7; border: 1px solid #e6e6ea; border-radius: 6px; white-space: pre-wrap; word-break: break-word; }
code { font-family: ui-monospace, "SF Mono", Menlo, Consolas, monospace; font-size: 13px; }
p code, li code, blockquote code { background: #f2f2f5; padding: 1px 5px; border-radius: 4px; }
ul.plain { list-style: none; margin: 0 0 14px; padding: 0; }
ul.plain li { margin: 0 0 6px; padding-left: 22px; position: relative; }
ul.plain li .mark { position: absolute; left: 0; top: 0; color: #6e6e73; font-size: 13px; }
hr { border: 0; border-top: 1px solid #e0e0e4; margin: 22px 0; }
a { color: #2f6fd0; text-decoration: none; }
strong { color: #111114; font-weight: 700; }
.figure { text-align: center; margin: 0 0 16px; }
img { max-width: 100%; height: auto; border-radius: 4px; }
table { border-collapse: collapse; width: 100%; margin: 0 0 14px; font-size: 14px; }
th, td { border: 1px solid #e0e0e4; padding: 7px 10px; vertical-align: middle; text-align: left; }
th { background: #f5f5f7; font-weight: 600; color: #111114; }
.math-block { margin: 0 0 14px; text-align: center; }
</style>)css"_s;

// The web engine does not keep a heading with what follows it on its own:
// each heading carries an invisible tail, its space below and two lines of
// body text tall, that takes no room (its negative margin gives it back) but
// moves the heading, which may not be split, to the next page where the tail
// does not fit the page.

// Text between tags; quotes stay as they are.
QString _escape(const QString &text)
{
    // The ampersand has to go first: done later, it would also hit the entities just written, and
    // "a<b" would end up as "a&amp;lt;b".
    QString out = text;
    out.replace(u'&', u"&amp;"_s);
    out.replace(u'<', u"&lt;"_s);
    out.replace(u'>', u"&gt;"_s);
    return out;
}

// A value inside a double-quoted attribute.
QString _escapeAttribute(const QString &text)
{
    return _escape(text).replace(u'"', u"&quot;"_s);
}

// Only web and mail targets become links: a printed page has no use for
// script or local-file targets, and they must not run or resolve in it.
bool _isLinkable(const QString &target)
{
    // A target without a scheme, such as a relative path, gives an empty scheme and is refused
    // too. The scheme is compared in lower case, so "HTTPS" counts as well.
    const QString scheme = QUrl(target.trimmed()).scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s;
}

bool _hasInlineMath(const QString &text)
{
    // Uses the same parser as _inline, so a page gets the scripts by the same reading of the text
    // that later writes the formula spans.
    const QList<InlineRun> runs = parseInline(text);
    return std::any_of(runs.begin(), runs.end(), [](const InlineRun &run) { return run.math; });
}

// Follows what _blockHtml writes: code blocks are skipped because their text is never parsed for
// formulas, and tables are searched cell by cell because their text is in rows. It stops at the
// first formula found.
bool _needsMath(const QList<MdBlock> &blocks)
{
    for (const MdBlock &block : blocks) {
        switch (block.type) {
        case MdType::math:
            return true;
        case MdType::code:
            continue;
        case MdType::table:
            for (const QStringList &row : block.rows.value_or(QList<QStringList>{}))
                for (const QString &cell : row)
                    if (_hasInlineMath(cell))
                        return true;
            continue;
        default:
            if (_hasInlineMath(block.text))
                return true;
        }
    }
    return false;
}

// Writes the runs of one text as HTML. With keepBreaks a newline becomes a line break; without it
// the newline stays in the source, where a browser shows it as a space.
QString _inline(const QString &text, bool keepBreaks = false)
{
    QString out;
    for (const InlineRun &run : parseInline(text)) {
        if (run.math) {
            // The backslash parentheses are MathJax's default marks for inline formulas. Escaping
            // does not harm the formula: the browser turns the entities back into characters
            // before MathJax reads the text. Other styles of the run are not applied.
            out += u"<span class=\"math\">\\("_s + _escape(run.text) + u"\\)</span>"_s;
            continue;
        }
        // Escaping must come before any tag is added, or the tags themselves would be escaped.
        // Each style then wraps the piece so far, so a bold and italic "a&b" gets strong inside em
        // around "a&amp;b", and a link lies outside all of them.
        QString piece = _escape(run.text);
        if (keepBreaks)
            piece.replace(u'\n', u"<br>"_s);
        if (run.code)
            piece = u"<code>"_s + piece + u"</code>"_s;
        if (run.bold)
            piece = u"<strong>"_s + piece + u"</strong>"_s;
        if (run.italic)
            piece = u"<em>"_s + piece + u"</em>"_s;
        if (run.strike)
            piece = u"<del>"_s + piece + u"</del>"_s;
        // A refused target loses only the link; its text is still written with its other styles.
        if (run.link && _isLinkable(*run.link))
            piece = u"<a href=\""_s + _escapeAttribute(*run.link) + u"\">"_s + piece + u"</a>"_s;
        out += piece;
    }
    return out;
}

// The first row becomes the header. Rows are written with as many cells as they have, without
// padding, and a table without rows gives an empty string.
QString _tableHtml(const MdBlock &block)
{
    const QList<QStringList> rows = block.rows.value_or(QList<QStringList>{});
    if (rows.isEmpty())
        return {};
    const QList<MdAlign> aligns = block.aligns.value_or(QList<MdAlign>{});
    QString out = u"<table>"_s;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString tag = r == 0 ? u"th"_s : u"td"_s;
        out += u"<tr>"_s;
        for (qsizetype j = 0; j < rows[r].size(); ++j) {
            // Columns beyond the alignment list count as left, which needs no style attribute
            // because the style sheet already aligns cells left.
            const MdAlign align = j < aligns.size() ? aligns[j] : MdAlign::left;
            QString style;
            if (align == MdAlign::right)
                style = u" style=\"text-align:right\""_s;
            else if (align == MdAlign::center)
                style = u" style=\"text-align:center\""_s;
            out += u'<' + tag + style + u'>' + _inline(rows[r][j]) + u"</"_s + tag + u'>';
        }
        out += u"</tr>"_s;
    }
    return out + u"</table>"_s;
}

QString _figureHtml(const MdBlock &block)
{
    QString out = u"<p class=\"figure\" style=\"text-align:"_s + mdAlignName(block.align) + u"\"><img src=\""_s
                  + _escapeAttribute(block.text) + u"\" alt=\"\""_s;
    // The factor is a share of the text width, rounded to whole percent: 0.456 gives 46%. Without
    // a factor the picture keeps its own size, limited to the page by the style sheet.
    if (block.widthFactor)
        out += u" style=\"width:"_s + QString::number(std::llround(*block.widthFactor * 100)) + u"%\""_s;
    return out + u"></p>"_s;
}

// Decides which blocks buildDocumentHtml gathers into a list. A type left out here would reach
// _blockHtml and be written as a plain paragraph.
bool _isListItem(MdType type)
{
    return type == MdType::bullet || type == MdType::ordered || type == MdType::todo;
}

// Markers are written as text because the style sheet turns the browser's own off. An ordered item
// therefore shows the number stored in its block, even when the list starts at 3, and different
// kinds of item can share one list.
QString _listMarker(const MdBlock &block)
{
    switch (block.type) {
    case MdType::ordered:
        return QString::number(block.number) + u'.';
    case MdType::todo:
        return block.checked ? u"☑"_s : u"☐"_s;
    default:
        return u"•"_s;
    }
}

QString _blockHtml(const MdBlock &block)
{
    switch (block.type) {
    case MdType::h1:
        return u"<h1>"_s + _inline(block.text) + u"</h1>"_s;
    case MdType::h2:
        return u"<h2>"_s + _inline(block.text) + u"</h2>"_s;
    case MdType::h3:
        return u"<h3>"_s + _inline(block.text) + u"</h3>"_s;
    // Levels 4 to 6 share one look, as the style sheet defines no heading below h4.
    case MdType::h4:
    case MdType::h5:
    case MdType::h6:
        return u"<h4>"_s + _inline(block.text) + u"</h4>"_s;
    case MdType::quote:
        return u"<blockquote>"_s + _inline(block.text, true) + u"</blockquote>"_s;
    case MdType::code:
        // Not run through _inline, so Markdown marks inside code stay as typed; the pre element
        // keeps the line breaks.
        return u"<pre><code>"_s + _escape(block.text) + u"</code></pre>"_s;
    case MdType::hr:
        return u"<hr>"_s;
    case MdType::image:
        return _figureHtml(block);
    case MdType::table:
        return _tableHtml(block);
    case MdType::math:
        return u"<div class=\"math-block\">\\["_s + _escape(block.text) + u"\\]</div>"_s;
    default:
        return u"<p>"_s + _inline(block.text, true) + u"</p>"_s;
    }
}

// The settings must stand before the script that loads MathJax, because MathJax reads
// window.MathJax when it starts. The flag turns true only after the promise of the default page
// run resolves; if the script cannot be loaded, it stays false, so whoever waits for it needs a
// time limit.
QString _mathScripts()
{
    return uR"js(<script>
window.__mathDone = false;
window.MathJax = {
  svg: {fontCache: 'global'},
  startup: {pageReady: function () {
    return MathJax.startup.defaultPageReady().then(function () { window.__mathDone = true; });
  }}
};
</script>)js"_s
           + u"\n<script async src=\""_s + _escapeAttribute(g_mathScriptBase + u"/npm/mathjax@3/es5/tex-svg.js"_s)
           + u"\"></script>"_s;
}

} // namespace

QString mathScriptBase()
{
    return g_mathScriptBase;
}

void setMathScriptBase(const QString &base)
{
    g_mathScriptBase = base;
}

QString buildDocumentHtml(const QString &markdown, const QString &title)
{
    const QList<MdBlock> blocks = parseMarkdownBlocks(markdown);
    // The title appears only in the head of the page; the body comes from the Markdown alone.
    const QString shownTitle = title.isEmpty() ? trPair(u"笔记"_s, u"Note"_s) : title;

    QString html = u"<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>"_s
                   + _escape(shownTitle) + u"</title>\n"_s;
    if (_needsMath(blocks))
        html += _mathScripts();
    html += u'\n' + kStyleSheet + u"\n</head>\n<body>\n"_s;

    // True while a ul element is open. For two bullets and a paragraph the list is opened at the
    // first bullet and closed just before the paragraph.
    bool inList = false;
    for (const MdBlock &block : blocks) {
        if (_isListItem(block.type)) {
            if (!inList)
                html += u"<ul class=\"plain\">\n"_s;
            inList = true;
            html += u"<li><span class=\"mark\">"_s + _listMarker(block) + u"</span>"_s + _inline(block.text)
                    + u"</li>\n"_s;
            continue;
        }
        if (inList)
            html += u"</ul>\n"_s;
        inList = false;
        html += _blockHtml(block) + u'\n';
    }
    // A document that ends with a list item has no later block to close the list.
    if (inList)
        html += u"</ul>\n"_s;
    return html + u"</body>\n</html>\n"_s;
}
