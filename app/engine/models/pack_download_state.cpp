/*
 * Turns the byte counts of a download into a fraction and a text, both treating a total below 1 as
 * unknown.
 */
#include "app/engine/models/pack_download_state.h"

#include "app/common/tr.h"

#include <algorithm>

namespace {

constexpr double bytesPerMb = 1048576.0;

} // namespace

std::optional<double> PackDownloadState::progress() const
{
    if (total < 1)
        return std::nullopt;
    // Receiving more than the announced total, say 120 of 100 bytes, still gives 1.0.
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}

QString PackDownloadState::progressText() const
{
    if (phase == DownloadPhase::Extracting)
        return trPair(QStringLiteral("正在解压…"), QStringLiteral("Extracting…"));
    if (phase != DownloadPhase::Downloading)
        return QString();
    // 5767168 of 22020096 bytes reads "5.5 / 21 MB".
    const QString received = QString::number(double(this->received) / bytesPerMb, 'f', 1);
    if (total < 1)
        return received + QStringLiteral(" MB");
    return received + QStringLiteral(" / ") + QString::number(double(total) / bytesPerMb, 'f', 0) + QStringLiteral(" MB");
}
