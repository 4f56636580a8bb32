#pragma once

#include "app/engine/model_pack.h"
#include "app/engine/model_status.h"
#include "app/ui/rebuildable.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// The one-line bar at the top of the home screen that names the offline
// speech packs still missing, with a download button and a close button. It
// takes no space when nothing is missing, before the first status is known,
// or after the user closed it. Download progress and failures join it with
// the model downloader.
class ModelBanner : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // Receives the missing packs in banner order when "下载"/"Download" is
    // pressed; the model downloader installs itself here. Without one the
    // bar offers no download button.
    using DownloadQueue = std::function<void(QList<ModelPack>)>;
    static void setDownloadQueue(DownloadQueue queue);

    // onInstalled runs when a pack has newly been installed (the host reads
    // the status again); compact narrows the side insets.
    explicit ModelBanner(std::function<void()> onInstalled = {}, bool compact = false, QWidget *parent = nullptr);

    void setModelStatus(const std::optional<ModelStatus> &status);
    const std::optional<ModelStatus> &modelStatus() const { return m_status; }
    bool dismissed() const { return m_dismissed; }

    // tts when the synthesis model or its lexicon is missing, then asr when
    // the recognition pack is missing.
    static QList<ModelPack> missingPacks(const ModelStatus &status);
    // The bar's text for a non-empty list of missing packs.
    static QString missingText(const QList<ModelPack> &packs);

    void rebuild() override;

private:
    void refresh();

    std::function<void()> m_onInstalled;
    bool m_compact;
    std::optional<ModelStatus> m_status;
    bool m_dismissed = false;

    QWidget *m_icon;
    QLabel *m_text;
    QPushButton *m_download;
    QToolButton *m_close;
};
