#pragma once

#include <QString>

// The print page of a document: a complete HTML document made from its
// Markdown, which the host prints to A4 PDF. Pictures are written as bare
// file names of the image store (the host resolves them against the images
// folder); formulas are typeset in the page by MathJax 3, which the page
// loads from mathScriptBase() + "/npm/mathjax@3/es5/tex-svg.js" and only when
// the document holds math. Such a page sets window.__mathDone to false before
// the script loads and to true once every formula is typeset.
QString buildDocumentHtml(const QString &markdown, const QString &title);

// Where the page loads MathJax from. By default the host's own copy, which
// it serves under its export address, so a printed page never reaches the
// network for it.
QString mathScriptBase();
void setMathScriptBase(const QString &base);

// The address the host serves its shipped MathJax under.
inline constexpr const char *kHostMathScriptBase = "tessaline-export://assets";
