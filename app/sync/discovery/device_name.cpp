/*
 * Finds the name this device shows to others without starting a process. detect tries the
 * machine-info file, then systemd-hostnamed over D-Bus, then the host name, and goes on whenever a
 * source has nothing usable. resolve wraps it with a cache for the whole process, so later changes
 * to the sources are not noticed until a restart. Both are coroutines, and the D-Bus call is the
 * step where they may suspend.
 */
#include "app/sync/discovery/device_name.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QHostInfo>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

const QString hostnamedService = u"org.freedesktop.hostname1"_s;
const QString hostnamedPath = u"/org/freedesktop/hostname1"_s;
const QString hostnamedInterface = u"org.freedesktop.hostname1"_s;
constexpr int hostnamedTimeoutMs = 1000;

// A shell-style value: quotes removed, backslash escapes undone.
QString _unquote(const QString &raw)
{
    QString value;
    // Null outside quotes; inside, it holds the opening quote, so the other kind is plain text
    // there: "Ann's PC" in double quotes keeps its apostrophe.
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // The character after a backslash is taken as it is, so \n gives the letter n and not a
        // line break. Single quotes switch this off.
        if (c == u'\\' && i + 1 < raw.size() && quote != u'\'') {
            value += raw[++i];
        } else if (quote.isNull() && (c == u'"' || c == u'\'')) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else {
            value += c;
        }
    }
    return value;
}

// The pretty name systemd-hostnamed holds, asked for over D-Bus: no
// process is started, and a bus or service that is missing or slow costs at
// most the call's time limit.
QCoro::Task<std::optional<QString>> _prettyFromHostnamed(QDBusConnection bus)
{
    // Without a connection there is nobody to ask, and the host name takes over at once.
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage get =
        QDBusMessage::createMethodCall(hostnamedService, hostnamedPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << hostnamedInterface << u"PrettyHostname"_s;
    QDBusPendingCallWatcher watcher(bus.asyncCall(get, hostnamedTimeoutMs));
    // Awaits only an outstanding reply: a signal that has already been emitted would not come
    // again and the coroutine would hang.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    // Errors, the time limit included, arrive as a message of another type, so this one test
    // covers them too.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcSync) << "no pretty host name from" << hostnamedService << ":" << watcher.error().message();
        co_return std::nullopt;
    }
    QVariant value = reply.arguments().first();
    // Properties.Get returns its value wrapped in a D-Bus variant; the loop unwraps it however
    // deeply it is nested.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<QString>())
        co_return std::nullopt;
    const QString name = value.toString().trimmed();
    // A blank property counts as no name, so that detect moves on.
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

} // namespace

namespace DeviceName {

QCoro::Task<QString> resolve()
{
    static std::optional<QString> cached;
    if (!cached) {
        const QString name = co_await detect(Sources{});
        // Checked again because another caller may have filled the cache during the await; its
        // name stays, and every caller gets the same one.
        if (!cached)
            cached = name;
    }
    co_return QString(*cached); // a copy: the cache keeps its name
}

QCoro::Task<QString> detect(Sources sources)
{
    QFile info(sources.machineInfoPath);
    if (info.open(QIODevice::ReadOnly)) {
        if (const std::optional<QString> pretty = prettyHostnameOf(QString::fromUtf8(info.readAll())))
            co_return *pretty;
    }
    // A bus given in sources takes precedence, which lets a caller point the lookup elsewhere.
    const QDBusConnection bus = sources.bus.value_or(QDBusConnection::systemBus());
    if (const std::optional<QString> pretty = co_await _prettyFromHostnamed(bus))
        co_return *pretty;
    const QString host = sources.hostName.isEmpty() ? QHostInfo::localHostName() : sources.hostName;
    co_return cleanHost(host, trPair(u"这台电脑"_s, u"This computer"_s));
}

std::optional<QString> prettyHostnameOf(const QString &machineInfo)
{
    const QString key = u"PRETTY_HOSTNAME="_s;
    std::optional<QString> found;
    for (const QString &line : machineInfo.split(u'\n')) {
        // Trimming also removes the carriage return of a CRLF line and lets an assignment be
        // indented.
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(key))
            found = _unquote(trimmed.mid(key.size())).trimmed(); // the last assignment wins
    }
    if (!found || found->isEmpty())
        return std::nullopt;
    return found;
}

QString cleanHost(const QString &host, const QString &fallback)
{
    QString name = host.trimmed();
    if (name.isEmpty())
        return fallback;
    for (const QString &suffix : {u".local"_s, u".lan"_s, u".home"_s}) {
        // The comparison ignores case but the cut is made on the original, so "MyBox.LOCAL" gives
        // "MyBox" with its capitals.
        if (name.toLower().endsWith(suffix))
            name.chop(suffix.size());
    }
    // A host that was nothing but a suffix, such as ".local", ends up empty here.
    return name.isEmpty() ? fallback : name;
}

} // namespace DeviceName
