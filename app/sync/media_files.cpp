/*
 * Turns a media name into its file under a root folder and writes it; write takes its path from
 * pathOf, so a name that fails the rule is refused before anything is written.
 */
#include "app/sync/media_files.h"

#include "app/common/atomic_file.h"
#include "app/sync/row_versions.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace MediaFiles {

std::optional<QString> pathOf(const QString &root, const QString &name)
{
    if (!RowVersions::isMediaName(name))
        return std::nullopt;
    // The comparison minds case: only lower-case ".wav" selects "audio".
    const QString folder = name.endsWith(u".wav"_s) ? u"audio"_s : u"images"_s;
    return QDir(root).filePath(folder + u'/' + name);
}

Result<void> write(const QString &root, const QString &name, const QByteArray &bytes)
{
    const std::optional<QString> path = pathOf(root, name);
    if (!path)
        return Error{u"bad-name"_s, u"bad media name"_s};
    return writeFileAtomically(*path, bytes, ParentFolders::Create);
}

} // namespace MediaFiles
