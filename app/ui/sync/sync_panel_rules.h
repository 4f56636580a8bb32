#pragma once

#include <QString>

// The choices of the trusted-devices page that do not need a screen.
class SyncPanelRules {
public:
    SyncPanelRules() = delete;

    // How long ago thenMs was at nowMs, in whole units cut toward zero:
    // "刚刚"/"just now" under a minute (and for a time in the future), then
    // minutes, hours up to 23, then days.
    static QString ago(qint64 thenMs, qint64 nowMs);
    // A device whose name holds "Mac" or "mac" is drawn as a laptop, any
    // other as a phone.
    static bool showsLaptop(const QString &deviceName);
    // With two or more devices a row takes its device out of the group
    // ("移出"/"Remove"); with one it unpairs ("解绑"/"Unpair").
    static bool removesFromGroup(int deviceCount);
};
