#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The name this device shows to the user's other devices in probes, pongs
// and pairing requests: the machine's pretty host name, else its host name
// without a local-network suffix, else "这台电脑"/"This computer".
namespace DeviceName {

// Where the name is looked up.
struct Sources {
    QString machineInfoPath = QStringLiteral("/etc/machine-info");
    // The bus systemd-hostnamed answers on; the system bus when empty.
    std::optional<QDBusConnection> bus;
    QString hostName; // the machine's host name when empty
};

// The name, worked out once per process and kept.
QCoro::Task<QString> resolve();
// Works the name out from sources now.
QCoro::Task<QString> detect(Sources sources);

// The PRETTY_HOSTNAME value of a machine-info file's text (shell-style
// assignments; quotes and backslash escapes undone); nothing when absent or
// blank.
std::optional<QString> prettyHostnameOf(const QString &machineInfo);
// host trimmed, without one ".local", then one ".lan", then one ".home"
// suffix (any letter case); fallback when nothing is left.
QString cleanHost(const QString &host, const QString &fallback);

} // namespace DeviceName
