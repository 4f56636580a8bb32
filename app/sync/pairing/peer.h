#pragma once

#include <QString>

// A device found on the local network or typed in by address.
struct Peer {
    QString device;
    QString name;
    QString host;
    int port = 47821;
};
