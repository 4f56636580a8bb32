#pragma once

#include "app/engine/models/refused_entry.h"

#include <QList>
#include <QString>
#include <optional>

enum class DownloadPhase { Idle, Downloading, Extracting, Done, Error };

// Where the download of one model pack stands. received and total count
// bytes of the download (total 0: the server sent no length); errorText is
// set only in the Error phase.
struct PackDownloadState {
    DownloadPhase phase = DownloadPhase::Idle;
    qint64 received = 0;
    qint64 total = 0;
    std::optional<QString> errorText;
    // Error only: the failure lies with the models folder (it cannot be
    // found, created or written), not with the pack or the network.
    bool folderProblem = false;
    // Idle only: the user cancelled while the pack was being unpacked, so
    // nothing of it was installed.
    bool unpackingCancelled = false;
    // Done only: entries of the pack that were left out (unsafe names,
    // links); the rest is installed.
    QList<RefusedEntry> skipped{};

    // received / total limited to 0 … 1; none without a total.
    std::optional<double> progress() const;
    // "正在解压…"/"Extracting…" while extracting; while downloading the
    // received megabytes with one decimal, followed by " / " and the total
    // megabytes without decimals when the total is known, and " MB";
    // otherwise empty.
    QString progressText() const;
    // Downloading or extracting: a second download of the pack is refused.
    bool isBusy() const { return phase == DownloadPhase::Downloading || phase == DownloadPhase::Extracting; }

    friend bool operator==(const PackDownloadState &, const PackDownloadState &) = default;
};
