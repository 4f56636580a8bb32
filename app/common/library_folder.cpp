/*
 * Asks the dynamic loader which file holds this code and derives the data and asset paths from
 * that file's folder.
 */
#include "app/common/library_folder.h"

#include "channel/install_layout.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

QString applicationLibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&applicationLibraryFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString appDataFolder()
{
    // Worked out once, on the first call, then reused.
    static const QString folder = dataFolderFor(applicationLibraryFolder());
    return folder;
}

QString appAssetPath(const QString &name)
{
    return QDir(appDataFolder()).filePath(QStringLiteral("assets/") + name);
}
