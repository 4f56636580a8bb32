#pragma once

#include <QString>

// What one run of the Markdown mirror did.
struct MirrorStats {
    int written = 0;   // files written because they were missing or differed
    int unchanged = 0; // files that already held their text
    int deleted = 0;   // stale Markdown files removed
    // Files read back to compare, and folders listed: a run that follows
    // changes does neither.
    int readBack = 0;
    int listings = 0;
    bool full = false; // whether it looked at everything
    // Why the run stopped early (files written before stay); empty when it
    // went through.
    QString failure{};
};
