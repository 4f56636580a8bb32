#include "runner/voice_engine/private_temp_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Folders made in this process. The engine that owns one usually lives until
// the process ends without being destroyed, so they are also removed at exit
// with whatever the application did not delete (audio cut short by quitting).
std::mutex g_foldersMutex;
std::vector<std::string> g_folders;

void removeFoldersAtExit()
{
    std::lock_guard lock(g_foldersMutex);
    for (const std::string &folder : g_folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

void removeAtExit(const QString &folder)
{
    std::lock_guard lock(g_foldersMutex);
    if (g_folders.empty())
        std::atexit(removeFoldersAtExit);
    g_folders.push_back(QFile::encodeName(folder).toStdString());
}

} // namespace

PrivateTempFolder::PrivateTempFolder(QString namePrefix)
    : m_namePrefix(std::move(namePrefix))
{
}

PrivateTempFolder::~PrivateTempFolder() = default;

QString PrivateTempFolder::path()
{
    if (m_dir && QFileInfo(m_dir->path()).isDir())
        return m_dir->path();
    // QTemporaryDir makes the folder with mkdtemp semantics: a fresh random
    // name, created atomically, mode 0700.
    auto dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + m_namePrefix + QStringLiteral("-XXXXXX"));
    if (!dir->isValid())
        return QString();
    m_dir = std::move(dir);
    removeAtExit(m_dir->path());
    return m_dir->path();
}
