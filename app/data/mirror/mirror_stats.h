#pragma once

#include <QString>

// What one run of the Markdown mirror did.
struct MirrorStats {
    int written = 0;   // files written because they were missing or differed
    int unchanged = 0; // files that already held their text
    int deleted = 0;   // stale Markdown files removed
    // Why the run stopped early (files written before stay); empty when it
    // went through.
    QString failure{};
};
