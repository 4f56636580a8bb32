#include "app/reader/paper_page_folder.h"

#include "app/common/media_extensions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The name as a path under the images folder ("a/b.png"), or nothing when it
// is absolute or climbs out with "..".
QString relativeName(const QString &name)
{
    const QString clean = QDir::cleanPath(name);
    if (clean.isEmpty() || clean == u"."_s || QDir::isAbsolutePath(clean) || clean == u".."_s
        || clean.startsWith(u"../"_s))
        return {};
    return clean;
}

// The library picture a name stands for: a regular file inside the images
// folder once links are resolved; empty otherwise.
QString libraryPicture(const QString &imagesRoot, const QString &relative)
{
    const QString file = QFileInfo(QDir(imagesRoot).filePath(relative)).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(imagesRoot + u'/') || !QFileInfo(file).isFile())
        return {};
    return file;
}

bool sameFile(const QFileInfo &copy, const QFileInfo &source)
{
    return copy.exists() && !copy.isSymLink() && copy.isFile() && copy.size() == source.size()
           && copy.lastModified() == source.lastModified();
}

bool copyPicture(const QString &source, const QString &to)
{
    if (!QDir().mkpath(QFileInfo(to).path()))
        return false;
    QFile::remove(to);
    if (!QFile::copy(source, to))
        return false;
    QFile copy(to);
    // The copy carries the source's time, which tells a later sync it is
    // still current.
    return copy.open(QIODevice::ReadWrite)
           && copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
}

} // namespace

namespace PaperPageFolder {

QString path(const QString &libraryRoot)
{
    return QDir(libraryRoot).filePath(u"paper_reader"_s);
}

bool syncPictures(const QString &folder, const QString &libraryImages, const QStringList &names)
{
    const QString imagesRoot = QFileInfo(libraryImages).canonicalFilePath();
    const QDir target(QDir(folder).filePath(u"images"_s));
    bool ok = true;
    QSet<QString> kept;
    for (const QString &name : names) {
        const QString relative = relativeName(name);
        if (relative.isEmpty() || imagesRoot.isEmpty() || !MediaExtensions::isPicture(relative))
            continue;
        const QString source = libraryPicture(imagesRoot, relative);
        if (source.isEmpty())
            continue;
        kept.insert(relative);
        const QString to = target.filePath(relative);
        if (!sameFile(QFileInfo(to), QFileInfo(source)))
            ok = copyPicture(source, to) && ok;
    }
    if (!target.exists())
        return ok;
    QDirIterator it(target.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList stale;
    while (it.hasNext()) {
        const QString file = it.next();
        if (!kept.contains(target.relativeFilePath(file)) || it.fileInfo().isSymLink())
            stale << file;
    }
    for (const QString &file : std::as_const(stale))
        QFile::remove(file);
    return ok;
}

} // namespace PaperPageFolder
