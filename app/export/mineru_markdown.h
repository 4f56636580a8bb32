#pragma once

#include <QString>

// The converter's Markdown made into a paper note's Markdown.
struct MineruMarkdown {
    // Pictures stored in the images folder (an embedded picture whose write
    // failed still counts).
    int imageCount = 0;
    QString markdown;
};

// Stores the pictures of text in imagesFolder (created when missing) under
// new names "pdf_<ms>_<n>_<random><ext>" and points the references at them:
// - pictures embedded as base64 data addresses (jpeg, jpg, png, webp) are
//   decoded and written; one that does not decode is dropped from the text;
// - picture files are copied from inside baseFolder (the folder of the
//   Markdown file). A source that is remote, a data address, absolute,
//   contains a ".." segment or leads outside baseFolder through a link,
//   already names a file of the images folder, or names no file, is left as
//   written. A failing copy throws PdfImportException.
// Page footnotes become quote lines ("> " + text), superscript tags are
// unwrapped, and the result is trimmed.
MineruMarkdown processMineruMarkdown(const QString &text, const QString &imagesFolder, const QString &baseFolder);
