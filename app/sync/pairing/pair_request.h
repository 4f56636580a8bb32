#pragma once

#include <QString>

// Another device asking to pair: its device id, name, remote address and the
// four-digit code both screens show (empty when it sent none).
struct PairRequest {
    QString device;
    QString name;
    QString host;
    QString code;
};
