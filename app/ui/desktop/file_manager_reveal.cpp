/*
 * Asks the desktop's file manager over the session bus to show a file, and opens the file's folder
 * when that call fails.
 */
#include "app/ui/desktop/file_manager_reveal.h"

#include "app/common/log_categories.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

bool revealInFileManager(const QString &absolutePath)
{
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
                                                       u"/org/freedesktop/FileManager1"_s,
                                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // ShowItems takes URIs rather than paths, then a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Blocks the calling thread for up to 3 seconds; a missing service or a timeout comes back as
    // an error message and leads to the fallback.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qCInfo(lcUi) << "no file manager answered ShowItems (" << reply.errorMessage() << "); opening the folder";
    const QString folder = QFileInfo(absolutePath).absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    qCWarning(lcUi) << "cannot open the folder" << folder;
    return false;
}
