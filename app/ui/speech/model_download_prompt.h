#pragma once

#include "app/engine/models/model_pack.h"

#include <qcoro/qcorotask.h>

class QWidget;

// Asks whether to download pack. On "立即下载"/"Download Now", and only
// while context still exists, starts the pack's download on the model
// downloader without waiting for it. Ends when the dialog closes.
QCoro::Task<> showModelDownloadPrompt(QWidget *context, ModelPack pack);
