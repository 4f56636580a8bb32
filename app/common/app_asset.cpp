/*
 * Locates assets beside the file this code was loaded from, or else under the working directory.
 */
#include "app/common/app_asset.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

QString appAssetPath(const QString &name)
{
    Dl_info info{};
    // Any function of this library names its file.
    if (dladdr(reinterpret_cast<const void *>(&appAssetPath), &info) == 0 || !info.dli_fname)
        return QDir(QStringLiteral("assets")).filePath(name);
    // absolutePath() drops the file name: "/opt/x/lib.so" gives "/opt/x".
    const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir(folder).filePath(QStringLiteral("assets/") + name);
}
