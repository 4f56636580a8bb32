/*
 * Works out a display name for this machine from three sources, the first usable one winning: the
 * machine-info file, a command run with "--pretty", and the host name with its local suffix
 * removed. detect walks through them anew on each call, while resolve keeps the first result for
 * the rest of the process. A source that fails or gives a blank name just hands over to the next,
 * and a fixed text ends the chain.
 */
#include "app/sync/device_name.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QStandardPaths>
#include <qcoro/qcoroprocess.h>

using namespace Qt::StringLiterals;

namespace {

// Applies to the start and to the finish separately, so a stuck command can cost about twice this.
constexpr int commandTimeoutMs = 3000;

// A shell-style value: quotes removed, backslash escapes undone.
QString _unquote(const QString &raw)
{
    QString value;
    // Null while outside quotes, otherwise the quote character that must close the section.
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // Inside single quotes a backslash is an ordinary character: 'a\b' stays a\b, while "a\"b"
        // gives a"b. A lone backslash at the very end is kept as well.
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

QCoro::Task<std::optional<QString>> _prettyFromCommand(QString program)
{
    // A program that is not there is told at once, not after the start's time limit.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())
        co_return std::nullopt;
    QProcess process;
    process.setProgram(program);
    process.setArguments({u"--pretty"_s});
    // The wrapper makes start and finish awaitable, so the event loop keeps running meanwhile.
    auto running = qCoro(process);
    if (!co_await running.start(QIODevice::ReadOnly, std::chrono::milliseconds(commandTimeoutMs))) {
        qCDebug(lcSync) << "cannot run" << program << ":" << process.errorString();
        co_return std::nullopt;
    }
    if (!co_await running.waitForFinished(commandTimeoutMs)) {
        qCInfo(lcSync) << program << "did not finish; the host name is used instead";
        process.kill();
        co_return std::nullopt;
    }
    const QString name = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Output of a crashed or failing command is not used, even when it printed something.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || name.isEmpty())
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
        // Two first callers can both be detecting, because the await lets the other one in. The
        // first to finish sets the name and the later one drops its own, so both return the same.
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
    if (const std::optional<QString> pretty = co_await _prettyFromCommand(sources.hostnamectl))
        co_return *pretty;
    const QString host = sources.hostName.isEmpty() ? QHostInfo::localHostName() : sources.hostName;
    co_return cleanHost(host, trPair(u"这台电脑"_s, u"This computer"_s));
}

std::optional<QString> prettyHostnameOf(const QString &machineInfo)
{
    const QString key = u"PRETTY_HOSTNAME="_s;
    std::optional<QString> found;
    for (const QString &line : machineInfo.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(key))
            found = _unquote(trimmed.mid(key.size())).trimmed(); // the last assignment wins
    }
    // A later blank assignment therefore cancels an earlier name.
    if (!found || found->isEmpty())
        return std::nullopt;
    return found;
}

QString cleanHost(const QString &host, const QString &fallback)
{
    QString name = host.trimmed();
    if (name.isEmpty())
        return fallback;
    // The suffixes are tried once each in this order: "box.home.lan" loses ".lan", then ".home",
    // and becomes "box", but "box.lan.home" only becomes "box.lan".
    for (const QString &suffix : {u".local"_s, u".lan"_s, u".home"_s}) {
        if (name.toLower().endsWith(suffix))
            name.chop(suffix.size());
    }
    return name.isEmpty() ? fallback : name;
}

} // namespace DeviceName
