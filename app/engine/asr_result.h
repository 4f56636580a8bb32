#pragma once

#include <QString>

// One dictation's result: the recognised pieces joined with single spaces,
// and the engine's summed recognition time in milliseconds (decoding only,
// without channel and queue time).
struct AsrResult {
    QString text;
    qint64 ms = 0;

    bool operator==(const AsrResult &) const = default;
};
