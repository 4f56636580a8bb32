#include "runner/voice_engine/private_temp_folder.h"

#include "runner/voice_engine/engine_values.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t kPrivateMode = 0700;

// One folder this process made, known by path and identity, so that a
// removal never reaches a folder that somebody else put at the same path.
struct MadeFolder {
    std::string path;
    dev_t device;
    ino_t inode;
};

// The folder made is still at its path (no symlink, same owner and
// identity), and with `privateMode` also still closed to everybody else.
bool sameFolder(const MadeFolder &folder, bool privateMode = false)
{
    struct stat info {};
    return ::lstat(folder.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == folder.device &&
           info.st_ino == folder.inode && info.st_uid == ::geteuid() &&
           (!privateMode || (info.st_mode & 07777) == kPrivateMode);
}

void removeIfOurs(const MadeFolder &folder)
{
    if (!sameFolder(folder))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder.path, ignored);
}

// Folders made in this process. The engine that owns one usually lives until
// the process ends without being destroyed, so they are also removed at exit
// with whatever the application did not delete (audio cut short by quitting).
std::mutex g_foldersMutex;
std::vector<MadeFolder> g_folders;

void removeFoldersAtExit()
{
    std::lock_guard lock(g_foldersMutex);
    for (const MadeFolder &folder : g_folders)
        removeIfOurs(folder);
    g_folders.clear();
}

void removeAtExit(const MadeFolder &folder)
{
    std::lock_guard lock(g_foldersMutex);
    static const bool registered = [] { return std::atexit(removeFoldersAtExit) == 0; }();
    Q_UNUSED(registered);
    g_folders.push_back(folder);
}

void forget(const std::string &path)
{
    std::lock_guard lock(g_foldersMutex);
    std::erase_if(g_folders, [&path](const MadeFolder &folder) { return folder.path == path; });
}

} // namespace

PrivateTempFolder::PrivateTempFolder(QString namePrefix)
    : m_namePrefix(std::move(namePrefix))
{
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (m_path.isEmpty())
        return;
    const std::string path = QFile::encodeName(m_path).toStdString();
    removeIfOurs({path, m_device, m_inode});
    forget(path);
}

QString PrivateTempFolder::path()
{
    if (!m_path.isEmpty()) {
        const MadeFolder made{QFile::encodeName(m_path).toStdString(), m_device, m_inode};
        if (sameFolder(made, true))
            return m_path;
        // Whatever is at the old name now is not ours to use or to remove.
        // Our own folder, if it is still there with the wrong permissions, is
        // left for the exit clean-up: a file in it may still be playing.
        qCWarning(lcVoiceEngine) << "the private temporary folder" << m_path
                                 << "vanished or changed; a new one is made under a fresh name";
        if (!sameFolder(made))
            forget(made.path);
        m_path.clear();
    }
    QByteArray pattern =
        QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + m_namePrefix + QStringLiteral("-XXXXXX"));
    // mkdtemp: a fresh random name, created atomically, mode 0700.
    if (!::mkdtemp(pattern.data())) {
        qCWarning(lcVoiceEngine) << "cannot make a private temporary folder:" << std::strerror(errno);
        return QString();
    }
    struct stat info {};
    if (::lstat(pattern.constData(), &info) != 0)
        return QString();
    m_path = QFile::decodeName(pattern);
    m_device = info.st_dev;
    m_inode = info.st_ino;
    removeAtExit({pattern.toStdString(), m_device, m_inode});
    return m_path;
}
