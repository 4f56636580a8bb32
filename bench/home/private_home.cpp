/*
 * Lays out a separate home tree on disk, then steers programs into it through environment
 * variables. The folders come first, and the variables must be set before a program starts,
 * because a child gets its copy of the environment at launch.
 */
#include "bench/home/private_home.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

std::optional<PrivateHome> makePrivateHome(const QString &root)
{
    const auto dir = [&](const QString &name) -> std::optional<QString> {
        // Missing parents are created too, and a folder that already exists counts as success, so
        // the same root can be used again.
        const QString path = root + u'/' + name;
        if (!QDir().mkpath(path))
            return std::nullopt;
        return path;
    };
    const std::optional<QString> home = dir(u"home"_s);
    const std::optional<QString> data = dir(u"home/.local/share"_s);
    const std::optional<QString> config = dir(u"home/.config"_s);
    const std::optional<QString> cache = dir(u"home/.cache"_s);
    const std::optional<QString> runtime = dir(u"runtime"_s);
    if (!home || !data || !config || !cache || !runtime)
        return std::nullopt;
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(*runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return PrivateHome{*home, *data, *config, *runtime};
}

void usePrivateHome(const PrivateHome &home)
{
    qputenv("HOME", home.home.toUtf8());
    qputenv("XDG_DATA_HOME", home.dataHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", home.configHome.toUtf8());
    // PrivateHome carries no cache path, so this must match the folder makePrivateHome creates.
    qputenv("XDG_CACHE_HOME", (home.home + u"/.cache"_s).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.runtime.toUtf8());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void setThemePreference(const PrivateHome &home, const QString &mode)
{
    const QString folder = home.configHome + u"/Tessaline"_s;
    QDir().mkpath(folder);
    QFile file(folder + u"/Tessaline.conf"_s);
    // Truncating drops any other setting the file held.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[General]\napp_theme_mode=" + mode.toUtf8() + "\n");
}
