#pragma once

#include "app/data/notes/note_doc.h"

#include <QString>

// Conversions between a memo's block document and the Markdown of documents
// and mind maps. All are pure text functions.

// The memo's blocks as Markdown, one line per block and no blank lines
// between them: bold ranges become "**" pairs, to-dos "- [x] "/"- [ ] ",
// bullets "- ", ordered items are numbered 1, 2, 3 … from the last text,
// to-do or bullet block on, images "![](name)", audio "> Audio: name" (or
// "> 录音：name" when Chinese is shown). Trailing blank lines are dropped.
QString docToMarkdown(const NoteDoc &doc);

// markdown read into blocks, one per line (never empty: at least one blank
// text block). Headings become bold text, "**" pairs become bold ranges,
// table rows become text with cells two spaces apart, images keep only the
// bare file name; trailing empty blocks are dropped.
NoteDoc markdownToDoc(const QString &markdown);

// The first line with content (rules and fence lines skipped), without its
// heading marks, cut to 60 code points; "" when there is none.
QString markdownTitle(const QString &markdown);

// markdown as plain text for search, excerpts and reading aloud: markup
// removed, to-dos as "☐ "/"☑ ", bullets as "• ", numbers kept as written,
// code inside fences verbatim, blank lines and image lines dropped.
QString markdownPlainText(const QString &markdown);
