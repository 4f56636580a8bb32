/*
 * Picks the data folder by looking at the disk: "/opt/lib/tessaline" gives "/opt/share/tessaline"
 * if that folder exists, otherwise the binary folder itself.
 */
#include "channel/install_layout.h"

#include <QDir>
#include <QFileInfo>

QString dataFolderFor(const QString &binaryFolder)
{
    const QString installed = QDir::cleanPath(binaryFolder + QStringLiteral("/../../share/tessaline"));
    if (QFileInfo(binaryFolder).fileName() == QStringLiteral("tessaline") && QFileInfo(installed).isDir())
        return installed;
    return binaryFolder;
}
