/*
 * Maps media names to files under a root folder and writes them, singly through write or together
 * through Batch. Both ask pathOf first, so a name that fails the media-name rule is refused before
 * a folder is opened. Batch keeps one writer for each folder: stage hands it files, and commit has
 * them all put in place.
 */
#include "app/sync/media/media_files.h"

#include "app/common/folder_writer.h"
#include "app/sync/exchange/row_versions.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace MediaFiles {

std::optional<QString> pathOf(const QString &root, const QString &name)
{
    if (!RowVersions::isMediaName(name))
        return std::nullopt;
    // The suffix is compared with regard to case, so only a lower-case ".wav" selects "audio".
    const QString folder = name.endsWith(u".wav"_s) ? u"audio"_s : u"images"_s;
    return QDir(root).filePath(folder + u'/' + name);
}

Result<void> write(const QString &root, const QString &name, const QByteArray &bytes)
{
    const std::optional<QString> path = pathOf(root, name);
    if (!path)
        return Error{u"bad-name"_s, u"bad media name"_s};
    return writeFileInFolder(QFileInfo(*path).path(), name, bytes, ParentFolders::Create);
}

Batch::Batch(QString root)
    : m_root(std::move(root))
{
}

Batch::~Batch() = default;

Result<void> Batch::stage(const QString &name, const QByteArray &bytes)
{
    const std::optional<QString> path = pathOf(m_root, name);
    if (!path)
        return Error{u"bad-name"_s, u"bad media name"_s};
    const QString folder = QFileInfo(*path).path();
    auto writer = m_writers.find(folder);
    if (writer == m_writers.end()) {
        Result<FolderWriter> opened = FolderWriter::open(folder, ParentFolders::Create);
        // A folder that could not be opened is not kept in the map, so the next file for it tries
        // again.
        if (!opened)
            return opened.error();
        writer = m_writers.emplace(folder, std::move(opened).value()).first;
    }
    Result<void> staged = writer->second.stage(name, bytes);
    // Refused files are not counted, so a caller can subtract commit()'s failures from staged() to
    // get the files written.
    if (staged)
        ++m_staged;
    return staged;
}

QList<Error> Batch::commit()
{
    QList<Error> failures;
    // Every folder is committed, even after failures in an earlier one.
    for (auto &[folder, writer] : m_writers)
        failures += writer.commit();
    m_staged = 0;
    return failures;
}

} // namespace MediaFiles
