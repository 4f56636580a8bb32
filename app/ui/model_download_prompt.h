#pragma once

#include "app/engine/model_pack.h"

#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

// Asks whether to download pack. On "立即下载"/"Download Now", and only
// while context still exists, hands the pack to the download starter
// without waiting for the download. Ends when the dialog closes.
QCoro::Task<> showModelDownloadPrompt(QWidget *context, ModelPack pack);

// Where "Download Now" sends the pack: the model downloader installs itself
// here. Without one the prompt starts nothing.
void setModelDownloadStarter(std::function<void(ModelPack)> starter);
