/*
 * Assembles the stylesheet of the paper page as a single string, built on first request and shared
 * by later callers. A fixed block of CSS sets layout, themes, overlays and animations, all drawing
 * their colours from custom properties. Rules generated from a tone table are then appended; they
 * set nothing but the four --hl- properties on a highlight mark, which the fixed rules read.
 * Themes and tones are therefore chosen in the page by attributes (data-theme, data-color), and
 * the string needs no rebuilding when either changes.
 */
#include "app/reader/paper_page_style.h"

namespace {

// Highlight tones: fg, bright, bg, glow for the paper and sepia themes, then
// the same for the dark theme.
struct Tones {
    // Matched exactly, including case, against the data-color attribute of a mark. It is pasted
    // between double quotes in a selector without escaping, so it must contain no quote or
    // backslash.
    const char *name;
    // These become --hl-fg (text and the dotted comment underline), --hl-bright (the peak of the
    // letter wave), --hl-bg (hover, preview, pulse and dissolve fill) and --hl-glow (the ring and
    // text shadow). They are pasted into the CSS unchecked, so each must be a complete CSS colour.
    const char *fg, *bright, *bg, *glow;
    // Same roles on a dark page. In each row of the table darkFg equals the light bright colour,
    // and darkGlow is more opaque than glow: for rose, 0.55 against 0.45.
    const char *darkFg, *darkBright, *darkBg, *darkGlow;
};

// Rows are filled by position and every field is a string, so two swapped colours still compile
// and show up only as wrong tints. Within a row bg and glow share one RGB triple and differ in
// alpha: rose uses 244, 63, 94 at 0.20 and at 0.45. A new row is enough to give a further
// data-color value its rules. Row order has no effect while names are unique; with a duplicate
// name the later row would win.
constexpr Tones kTones[] = {
    {"rose", "#e11d48", "#fb7185", "rgba(244, 63, 94, 0.20)", "rgba(244, 63, 94, 0.45)", "#fb7185", "#fda4af",
     "rgba(251, 113, 133, 0.24)", "rgba(251, 113, 133, 0.55)"},
    {"amber", "#d97706", "#fbbf24", "rgba(245, 158, 11, 0.22)", "rgba(245, 158, 11, 0.45)", "#fbbf24", "#fde68a",
     "rgba(251, 191, 36, 0.22)", "rgba(251, 191, 36, 0.55)"},
    {"emerald", "#059669", "#34d399", "rgba(16, 185, 129, 0.20)", "rgba(16, 185, 129, 0.42)", "#34d399", "#6ee7b7",
     "rgba(52, 211, 153, 0.22)", "rgba(52, 211, 153, 0.52)"},
    {"sky", "#0284c7", "#38bdf8", "rgba(14, 165, 233, 0.20)", "rgba(14, 165, 233, 0.45)", "#38bdf8", "#7dd3fc",
     "rgba(56, 189, 248, 0.22)", "rgba(56, 189, 248, 0.55)"},
    {"violet", "#7c3aed", "#a78bfa", "rgba(139, 92, 246, 0.20)", "rgba(139, 92, 246, 0.45)", "#a78bfa", "#ddd6fe",
     "rgba(167, 139, 250, 0.24)", "rgba(167, 139, 250, 0.55)"},
    {"coral", "#ea580c", "#fb923c", "rgba(249, 115, 22, 0.20)", "rgba(249, 115, 22, 0.45)", "#fb923c", "#fed7aa",
     "rgba(251, 146, 60, 0.22)", "rgba(251, 146, 60, 0.55)"},
    {"teal", "#0d9488", "#2dd4bf", "rgba(20, 184, 166, 0.20)", "rgba(20, 184, 166, 0.42)", "#2dd4bf", "#99f6e4",
     "rgba(45, 212, 191, 0.22)", "rgba(45, 212, 191, 0.52)"},
};

// Order matters here: the theme blocks have the same specificity as :root and win only by coming
// later, as does the narrow-screen block at the end, which lowers --font-size from 16.5px to
// 15.5px. The --hl- defaults in :root leave a mark without a known tone looking like plain text.
// Overlays stay hidden until they get the show class and stack as toolbar 20, paragraph bar 30,
// popover 40, gloss card 50. Hidden glosses use visibility, not display, so lines keep their
// height. Dimming affects direct children of .page-content, so focus-active and spot-active belong
// on those.
const char *const kBaseStyle = R"CSS(
:root{--bg:#f5f5f8;--paper:#ffffff;--text:#18181b;--muted:#52525b;--rule:#18181b;--subtle-rule:#e4e4e7;
--abstract-bg:#f1f2f4;--cite:#2563eb;--link:#1d4ed8;--code-bg:#f0f0f5;--font-size:16.5px;
--hl-fg:var(--text);--hl-bright:var(--text);--hl-bg:transparent;--hl-glow:transparent}
[data-theme="sepia"]{--bg:#efe9dc;--paper:#f8f4ea;--text:#2c241b;--muted:#6b5e4f;--rule:#3f3326;--subtle-rule:#ded5c3;
--abstract-bg:#eee7d6;--cite:#1d5c8a;--link:#1d5c8a;--code-bg:#eae2d0}
[data-theme="dark"]{--bg:#0b0b0f;--paper:#141419;--text:#e4e4e9;--muted:#8e8e9c;--rule:#c8c8d4;--subtle-rule:#25252e;
--abstract-bg:#1b1b22;--cite:#7aa7f7;--link:#7aa7f7;--code-bg:#17171d}
html{background:var(--bg)}
body{margin:0;padding:0 16px 64px;background:var(--bg);color:var(--text);font-size:var(--font-size);line-height:1.74;
font-family:"New York","Charter","Georgia","Times New Roman","PingFang SC",serif;-webkit-font-smoothing:antialiased}
.toolbar{position:sticky;top:10px;z-index:20;max-width:760px;margin:10px auto 0;display:flex;justify-content:flex-end;
gap:4px;padding:4px 6px;box-sizing:border-box;border-radius:10px;background:var(--paper);opacity:.96;font:12px/1.4 -apple-system,"Helvetica Neue",sans-serif}
.toolbar button{border:0;background:transparent;color:var(--muted);padding:4px 8px;border-radius:6px;cursor:pointer;font:inherit}
.toolbar button:hover{background:var(--abstract-bg)}
.toolbar button.active{color:var(--cite);font-weight:600}
article.page{max-width:760px;margin:14px auto 0;background:var(--paper);padding:56px 64px 64px;box-sizing:border-box;
border-radius:6px;box-shadow:0 1px 3px rgba(0,0,0,.06),0 8px 28px rgba(0,0,0,.05)}
.page-content>*{transition:opacity 240ms ease}
.page-content.focusing>*:not(.focus-active),.page-content.spotlight>*:not(.spot-active){opacity:.38}
.page-content.spotlight>*:not(.spot-active) .tq-hl{filter:saturate(1.15)}
p{text-align:justify;hyphens:auto;-webkit-hyphens:auto;margin:0 0 .9em}
a{color:var(--link);text-decoration:none}a:hover{text-decoration:underline}
h1.doc-title{font-size:1.8em;line-height:1.3;margin:0 0 .8em;text-align:center}
h2{font-size:1.22em;margin:1.6em 0 .6em}h3{font-size:1.08em;margin:1.3em 0 .5em}h4{font-size:1em;margin:1.1em 0 .4em}
.paper-header{text-align:center;margin-bottom:1.6em}
.paper-header h1{font-size:1.72em;line-height:1.28;margin:.5em 0}
.title-rule-top{height:3px;background:var(--rule)}.title-rule-bottom{height:1px;background:var(--rule);margin-bottom:1em}
.paper-authors{font-size:.98em;line-height:1.6}.author{margin:0 .35em;white-space:nowrap}
.author sup,.paper-affil sup{color:var(--muted);font-size:.7em}
.paper-affil{color:var(--muted);font-size:.86em;margin-top:.4em}.paper-url{font-size:.84em;margin-top:.3em}
.abstract{background:var(--abstract-bg);padding:14px 20px;border-radius:4px;margin:0 0 1.6em;font-size:.95em}
.abstract p{margin:0}
blockquote{margin:1em 0;padding:8px 16px;background:var(--abstract-bg);border-left:3px solid var(--subtle-rule);color:var(--muted)}
.equation{overflow-x:auto;margin:1em 0;text-align:center}
.paper-figure{margin:1.4em 0;text-align:center}
.paper-figure img{max-width:72%;background:#fff;cursor:zoom-in;border-radius:2px}
figcaption{font-size:.88em;color:var(--muted);margin-top:.5em;text-align:justify}
.table-wrap{overflow-x:auto;margin:1.2em 0}
table{border-collapse:collapse;margin:0 auto;font-size:.9em;border-top:1.5px solid var(--rule);border-bottom:1.5px solid var(--rule)}
th,td{padding:4px 10px;text-align:center;white-space:nowrap;border-bottom:1px solid var(--subtle-rule)}
th:first-child,td:first-child{text-align:left}
thead th,tr:first-child>th{background:var(--abstract-bg);font-weight:600}
.paper-algorithm{border-top:1.5px solid var(--rule);border-bottom:1.5px solid var(--rule);margin:1.2em 0;padding:6px 0;font-size:.92em}
.paper-algorithm-title{font-weight:bold;border-bottom:1px solid var(--rule);padding-bottom:4px;margin-bottom:4px}
.paper-algorithm-body{white-space:pre-wrap}.alg-kw{font-weight:bold}.alg-comment{font-style:italic;color:var(--muted)}
.lead-para strong:first-child{margin-right:6px}
.cite{color:var(--cite)}
pre.code-block{background:var(--code-bg);padding:12px 14px;border-radius:6px;overflow-x:auto;font-size:.84em;line-height:1.5}
code.inline-code{background:var(--code-bg);padding:1px 4px;border-radius:4px;font-size:.88em}
hr{border:0;border-top:1px solid var(--subtle-rule);margin:1.6em 0}
.paper-footnotes{border-top:1px solid var(--subtle-rule);margin-top:2em;padding-top:.8em;font-size:.84em;color:var(--muted)}
mark.tq-hl{background:transparent;color:var(--hl-fg);cursor:pointer;border-radius:2px;transition:background 160ms}
mark.tq-hl:hover{background:var(--hl-bg)}
mark.tq-hl.tq-preview{color:var(--text);background:var(--hl-bg);box-shadow:0 0 0 2px var(--hl-glow)}
mark.tq-hl.tq-dissolve{animation:tq-dissolve 560ms ease-out forwards}
mark.tq-hl.tq-pulse{animation:tq-pulse 950ms ease-out}
mark.tq-hl.has-comment{text-decoration:underline dotted var(--hl-fg);text-decoration-thickness:1.5px;text-underline-offset:4px}
.tq-ch{display:inline-block;animation:tq-wave 460ms ease-out both;animation-delay:var(--d)}
@keyframes tq-dissolve{from{background:var(--hl-bg)}to{background:transparent}}
@keyframes tq-pulse{0%{background:var(--hl-bg);box-shadow:0 0 0 4px var(--hl-glow)}100%{background:transparent;box-shadow:0 0 0 0 transparent}}
@keyframes tq-wave{0%{transform:none;color:var(--text)}45%{transform:translateY(-2.8px) scale(1.07);color:var(--hl-bright);
text-shadow:0 0 6px var(--hl-glow)}100%{transform:none;color:var(--hl-fg)}}
ruby.tq-vocab{ruby-position:over;text-decoration:underline dotted var(--cite);text-underline-offset:3px;cursor:pointer}
ruby.tq-vocab rt{font-size:.58em;color:var(--cite);user-select:none;-webkit-user-select:none}
span.tq-phrase{text-decoration:underline;text-decoration-thickness:1.5px;text-underline-offset:3px;
text-decoration-color:rgba(217, 119, 6, 0.68);cursor:pointer}
span.tq-phrase:hover{background:rgba(245, 158, 11, 0.22)}
body.hide-lang ruby.tq-vocab rt{visibility:hidden}
body.hide-lang ruby.tq-vocab,body.hide-lang span.tq-phrase{text-decoration-color:transparent}
span.tq-tts-sent{background:rgba(109, 74, 255, 0.06);border-radius:3px}
[data-theme="dark"] span.tq-tts-sent{background:rgba(167, 139, 250, 0.09)}
span.tq-tts-sent.no-tint{background:transparent}
span.tq-tts-word{background:rgba(109, 74, 255, 0.28);box-shadow:0 1.5px 0 rgba(109, 74, 255, 0.6);border-radius:2px}
[data-theme="dark"] span.tq-tts-word{background:rgba(167, 139, 250, 0.34);color:#fff}
#tq-popover,#tq-lang-card,#tq-para-bar{position:fixed;font:13px/1.45 -apple-system,"Helvetica Neue","PingFang SC",sans-serif;
color:var(--text);background:var(--paper);border:1px solid var(--subtle-rule);border-radius:12px;
box-shadow:0 10px 30px rgba(0,0,0,.16);display:none}
#tq-popover{z-index:40;min-width:248px;max-width:370px;padding:10px}
#tq-popover.show{display:block;animation:tq-pop 220ms ease-out}
#tq-lang-card{z-index:50;max-width:310px;padding:10px 12px}
#tq-lang-card.show{display:block;animation:tq-pop 180ms ease-out}
#tq-para-bar{z-index:30;padding:4px;border-radius:9px;gap:4px}
#tq-para-bar.show{display:flex}
@keyframes tq-pop{from{opacity:0;transform:scale(.96)}to{opacity:1;transform:none}}
.tq-top{display:flex;gap:10px}
#tq-palette{display:grid;grid-template-columns:repeat(4,22px);gap:8px}
.tq-dot{width:22px;height:22px;border-radius:50%;border:2px solid transparent;cursor:pointer;padding:0}
.tq-dot.active{border-color:var(--text)}
#tq-recent{min-width:135px;max-width:185px;max-height:76px;overflow:hidden;font-size:11.5px;color:var(--muted)}
.tq-recent-item{display:flex;align-items:center;gap:6px;cursor:pointer;white-space:nowrap;overflow:hidden}
.tq-recent-bar{width:3px;height:12px;border-radius:2px;flex:none}
.tq-actions{display:flex;flex-wrap:wrap;gap:4px;margin-top:8px}
#tq-popover button.tq-act,#tq-para-bar button,#tq-lang-card button{border:0;border-radius:7px;padding:4px 9px;cursor:pointer;
background:var(--abstract-bg);color:var(--text);font:inherit}
button.danger{color:#e11d48!important}
#tq-comment-box,#tq-tr-box{display:none;margin-top:8px}
#tq-comment-box.open,#tq-tr-box.open{display:block}
#tq-comment-input{width:100%;box-sizing:border-box;min-height:64px;border:1px solid var(--subtle-rule);border-radius:8px;
padding:6px 8px;font:inherit;background:var(--bg);color:var(--text);resize:vertical}
#tq-tr-main{font-weight:600}#tq-tr-note,#tq-lang-body{color:var(--muted);white-space:pre-wrap}
#tq-lang-badge{font-size:11px;color:var(--cite);font-weight:600}#tq-lang-quote{font-weight:600;margin:2px 0}
#tq-para-status{padding:4px 8px;color:var(--muted)}
@media (max-width:720px){:root{--font-size:15.5px}body{padding:0 8px 48px}
.toolbar{flex-wrap:wrap;justify-content:center}article.page{padding:28px 20px 36px}
.paper-figure img{max-width:100%}#tq-popover,#tq-lang-card{max-width:calc(100vw - 24px)}}
)CSS";

// Joins the fixed CSS and two rules per tone, 14 for the seven rows. The result does not depend on
// the current theme, because the rules for all themes are present at once and the page's
// data-theme attribute selects among them.
QString buildStyle()
{
    // The base text is appended to, never passed through arg(), since it is full of literal
    // percent signs such as 45% and 100% that have nothing to do with placeholders.
    QString style = QString::fromUtf8(kBaseStyle);
    for (const Tones &t : kTones) {
        const QString name = QString::fromLatin1(t.name);
        // Light and sepia rule; sepia has no tones of its own and falls back to this one. For
        // amber it yields --hl-fg:#d97706 and --hl-bright:#fbbf24 on marks with data-color
        // "amber". Passing all five values in one arg() call replaces the placeholders in a single
        // pass, so inserted text is not scanned again for markers.
        style += QStringLiteral("mark.tq-hl[data-color=\"%1\"]{--hl-fg:%2;--hl-bright:%3;--hl-bg:%4;--hl-glow:%5}\n")
                     .arg(name, QLatin1String(t.fg), QLatin1String(t.bright), QLatin1String(t.bg), QLatin1String(t.glow));
        // The extra attribute selector makes this rule more specific than the one above, so it
        // wins in the dark theme whatever the order of the two. It is a descendant selector:
        // data-theme must sit on an ancestor of the mark, not on the mark itself. For amber,
        // --hl-fg changes from #d97706 to #fbbf24.
        style += QStringLiteral("[data-theme=\"dark\"] mark.tq-hl[data-color=\"%1\"]{--hl-fg:%2;--hl-bright:%3;--hl-bg:%4;"
                                "--hl-glow:%5}\n")
                     .arg(name, QLatin1String(t.darkFg), QLatin1String(t.darkBright), QLatin1String(t.darkBg),
                          QLatin1String(t.darkGlow));
    }
    return style;
}

} // namespace

// Hands out a reference to one shared string, which stays valid until static objects are destroyed
// at program exit. Callers that want to add rules must work on their own copy.
const QString &paperPageStyle()
{
    // Built on the first call and kept. C++ guarantees that this initialisation runs once even if
    // several threads arrive together; later calls just return the finished string.
    static const QString style = buildStyle();
    return style;
}
