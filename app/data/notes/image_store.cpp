/*
 * Turns bare media names into paths and writes media files, all based on one remembered images
 * folder. ensure() fills that memory, and the writers and file() go through it, whereas the two
 * Sync lookups only read it and give nothing until it is filled. The videos folder is not
 * remembered but derived from the images folder on each use.
 */
#include "app/data/notes/image_store.h"

#include "app/common/folder_writer.h"
#include "app/common/bare_file_name.h"
#include "app/data/store/notes_db.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The images folder once resolved; empty until then.
QString &rememberedFolder()
{
    // Handed out by reference, so ensure() and resetForTesting() change the shared value itself.
    static QString folder;
    return folder;
}

// The folder that holds "images" and "videos": the store's root once it is
// known, else the application-support folder the store will open.
QString applicationSupportFolder()
{
    if (const std::optional<QString> root = NotesDb::instance().recordedRoot())
        return *root;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Error badName(const QString &name)
{
    return Error{u"invalid-argument"_s, u"Invalid argument(s): \"%1\" is not a bare file name"_s.arg(name)};
}

QString videosFolder(const QString &imagesFolder)
{
    // Goes up one level and down again: "/data/images" gives "/data/videos".
    return QFileInfo(imagesFolder).dir().filePath(u"videos"_s);
}

Result<QString> writeMedia(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Checked before the name is joined to the folder or anything is written.
    if (!isBareFileName(name))
        return badName(name);
    if (Result<void> written = writeFileInFolder(folder, name, bytes, ParentFolders::Create); !written)
        return written.error();
    return QDir(folder).filePath(name);
}

} // namespace

void ImageStore::warmUp()
{
    (void)ensure();
}

Result<QString> ImageStore::ensure()
{
    QString &folder = rememberedFolder();
    if (!folder.isEmpty())
        return folder;
    const QString root = applicationSupportFolder();
    if (root.isEmpty())
        return Error{u"images-folder"_s, u"The application-support folder is unknown"_s};
    const QString images = QDir(root).filePath(u"images"_s);
    if (!QDir().mkpath(images))
        return Error{u"images-folder"_s, u"Cannot create the folder %1"_s.arg(images)};
    // Assigned only once mkpath has succeeded; set earlier, a failed attempt would be returned as
    // a valid folder by the next call.
    folder = images;
    return folder;
}

Result<QString> ImageStore::file(const QString &name)
{
    // The folder comes first, so when both it and the name are bad, the caller gets the folder's
    // error.
    const Result<QString> folder = ensure();
    if (!folder)
        return folder.error();
    if (!isBareFileName(name))
        return badName(name);
    return QDir(*folder).filePath(name);
}

std::optional<QString> ImageStore::fileSync(const QString &name)
{
    const QString &folder = rememberedFolder();
    // An empty folder has to stop here, because QDir takes an empty path as the current directory.
    if (folder.isEmpty() || !isBareFileName(name))
        return std::nullopt;
    return QDir(folder).filePath(name);
}

std::optional<QString> ImageStore::videoFileSync(const QString &name)
{
    const QString &folder = rememberedFolder();
    if (folder.isEmpty() || !isBareFileName(name))
        return std::nullopt;
    return QDir(videosFolder(folder)).filePath(name);
}

Result<QString> ImageStore::writeImage(const QString &name, const QByteArray &bytes)
{
    const Result<QString> folder = ensure();
    if (!folder)
        return folder.error();
    return writeMedia(*folder, name, bytes);
}

Result<QString> ImageStore::writeVideo(const QString &name, const QByteArray &bytes)
{
    // A video write also needs the images folder, and creates it when missing, since the videos
    // path is worked out from it.
    const Result<QString> folder = ensure();
    if (!folder)
        return folder.error();
    return writeMedia(videosFolder(*folder), name, bytes);
}

void ImageStore::resetForTesting()
{
    // Only the memory is cleared; the folder and its files stay on disk.
    rememberedFolder().clear();
}
