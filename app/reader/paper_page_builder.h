#pragma once

#include "app/data/markdown_blocks.h"
#include "app/data/note_annotation.h"

#include <QList>
#include <QString>

// The paper reader's page: the note's Markdown typeset as an academic paper
// (title block, abstract, sections, figures, tables, algorithms, TeX for
// KaTeX to render), a small reader toolbar, the annotations as the page
// global __INITIAL_ANNOTATIONS__ and the page script. Pure: the same inputs
// always give the same page. KaTeX and images load by paths relative to the
// page's folder ("katex/…", "images/…").
//
// Every text that comes from the paper (or from a peer's annotation) reaches
// the page escaped: inline math included, since KaTeX reads the element's
// text, not its markup, and attribute values also have their quotes escaped.
QString buildPaperHtml(const QString &markdown, const QList<NoteAnnotation> &annotations, bool dark);

// The steps of buildPaperHtml, open for tests.
namespace PaperPageParts {

bool looksLikeAcademicPaper(const QList<MdBlock> &blocks);
bool looksLikeAuthors(const QString &text);
QString formatAuthors(const QString &text);
QString formatInline(const QString &text);
QString buildTable(const MdBlock &block);
QString sanitizeHtmlTable(const QString &text);
QString buildAlgorithmBlock(const QString &text);
QString formatAlgorithmLine(const QString &line);
// "&", "<" and ">" escaped (text content).
QString escapeText(const QString &text);
// escapeText plus both quote characters (attribute values).
QString escapeAttribute(const QString &text);
// The annotations as the page's JSON array, safe inside a script element.
QString annotationsJson(const QList<NoteAnnotation> &annotations);

} // namespace PaperPageParts
