/*
 * Reads HOME and puts "~" in its place, so that with HOME "/home/ann" the path "/home/ann/.codex"
 * shows as "~/.codex".
 */
#include "app/agents/home_folder.h"

QString homeFolder()
{
    return qEnvironmentVariable("HOME");
}

QString homeRelativeDisplay(const QString &path)
{
    const QString home = homeFolder();
    if (home.isEmpty() || !path.startsWith(home))
        return path;
    return QStringLiteral("~") + path.mid(home.size());
}
