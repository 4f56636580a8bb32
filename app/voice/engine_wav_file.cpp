/*
 * Deletes a WAV file only after checking that it is a regular file directly inside the engine's
 * temporary folder.
 */
#include "app/voice/engine_wav_file.h"

#include "app/common/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isEngineWav(const QString &path)
{
    const QFileInfo file(path);
    // isFile() follows links, so a link is refused by its own test.
    if (path.isEmpty() || file.isSymLink() || !file.isFile() || file.suffix().compare(u"wav", Qt::CaseInsensitive) != 0)
        return false;
    const QFileInfo folder(file.canonicalPath());
    // Both sides are canonical, so a temporary folder reached through a link still matches.
    return folder.fileName().startsWith(QStringLiteral("tessaline-tts-")) &&
           folder.canonicalPath() == QFileInfo(QDir::tempPath()).canonicalFilePath();
}

bool removeEngineWav(const QString &path)
{
    if (!isEngineWav(path)) {
        // An empty path or a missing file fails without a warning.
        if (!path.isEmpty() && QFileInfo::exists(path))
            qCWarning(lcVoice) << "not deleting a synthesised file outside the engine's folder:" << path;
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        qCWarning(lcVoice) << "could not delete synthesised audio" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
