/*
 * Asks the file manager over the session bus to show a file, and opens the file's folder when
 * there is no bus or the call fails. The call is asynchronous: its watcher outlives the function,
 * handles the reply and then deletes itself.
 */
#include "app/ui/widgets/reveal_file.h"

#include "app/common/log_categories.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void _openFolder(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!QDesktopServices::openUrl(folder))
        qCWarning(lcUi) << "could not open the folder of" << path;
}

} // namespace

void revealInFileManager(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        _openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
                                                       u"/org/freedesktop/FileManager1"_s,
                                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // ShowItems takes a list of URIs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // path is captured by value, since the caller's string may be gone when the reply comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher *done) {
        const QDBusPendingReply<> reply = *done;
        if (reply.isError()) {
            qCWarning(lcUi) << "no file manager service to show" << path << ":" << reply.error().message();
            _openFolder(path);
        }
        // Not a plain delete: the watcher is still emitting this signal.
        done->deleteLater();
    });
}
