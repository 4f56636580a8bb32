#pragma once

#include <QString>

// Texts the document editor derives from a document.
namespace DocEditorTexts {

// The memo made from a passage quoted in a paper: the quote in corner
// brackets; the comment after a blank line when there is one; after another
// blank line, when the paper has a title, where the passage came from
// ("—— 摘自《title》 #论文摘录" / "— Excerpt from "title" #PaperExcerpt").
QString excerptMemo(const QString &quote, const QString &comment, const QString &paperTitle);

// The title an export gets: the document's title line, else the title the
// note has stored.
QString exportTitle(const QString &markdown, const QString &storedTitle);

} // namespace DocEditorTexts
