#include "app/common/library_folder.h"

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

QString appAssetPath(const QString &name)
{
    return QDir(applicationLibraryFolder()).filePath(QStringLiteral("assets/") + name);
}
