#pragma once

#include <QString>
#include <QStringList>

// The folder the paper reader's page is served from, inside the library
// folder: the page file, the KaTeX files and copies of the shown paper's
// pictures, nothing else. The page may read every file of its folder, so it
// is never the library folder itself, whose database, notes and keys it must
// not reach.
namespace PaperPageFolder {

// "paper_reader" in the library folder.
QString path(const QString &libraryRoot);

// Makes "images/" of folder hold copies of exactly the named pictures of the
// library's images folder: a missing or changed one is copied, any other
// file there (or link) is removed. A name that leads outside the images
// folder, to no regular file or to no picture by its extension (a script
// must never land in the page's folder) gets no copy. False when a copy failed.
bool syncPictures(const QString &folder, const QString &libraryImages, const QStringList &names);

} // namespace PaperPageFolder
