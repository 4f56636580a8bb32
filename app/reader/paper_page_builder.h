#pragma once

#include "app/data/markdown/markdown_blocks.h"
#include "app/data/notes/note_annotation.h"

#include <QList>
#include <QString>
#include <QStringList>

// The paper reader's page: the note's Markdown typeset as an academic paper
// (title block, abstract, sections, figures, tables, algorithms, TeX for
// KaTeX to render), a small reader toolbar, the annotations as the page
// global __INITIAL_ANNOTATIONS__ and the page script. Pure: the same inputs
// always give the same page. KaTeX and images load by paths relative to the
// page's folder ("katex/…", "images/…").
//
// Every text that comes from the paper (or from a peer's annotation) reaches
// the page escaped for where it lands: text, attribute value or address
// (picture names are percent-encoded); a formula only ever lands in text,
// since KaTeX reads the element's text, not its markup. The page carries a
// Content Security Policy: its two inline scripts run by their hashes, no
// inline handler runs, and it loads nothing but files of its own folder.
QString buildPaperHtml(const QString &markdown, const QList<NoteAnnotation> &annotations, bool dark);

// The file names of the markdown's pictures (its image blocks), each once,
// in text order: the files the page loads from its "images/" folder.
QStringList paperPictureNames(const QString &markdown);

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
