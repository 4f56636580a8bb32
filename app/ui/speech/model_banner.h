#pragma once

#include "app/engine/models/model_pack.h"
#include "app/engine/models/model_status.h"
#include "app/ui/speech/model_banner_rules.h"
#include "app/ui/theme/rebuildable.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <optional>

class ModelDownloader;
class ProgressRing;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

// The one-line bar at the top of the home screen for the offline speech
// packs: a pack downloading (with its progress and "取消"/"Cancel"), a
// failed download (with "重试"/"Retry" and a close button that sets the
// pack idle), a pack installed without some of its entries (with
// "详情"/"Details" naming them), or the packs still missing (with
// "下载"/"Download" and a close button that hides the bar until a download
// starts or fails). It takes no space otherwise. It follows the model downloader; the missing
// packs come from the status the host screen hands it.
class ModelBanner : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // onInstalled runs when a pack has newly been installed (the host reads
    // the status again); compact narrows the side insets. downloader: the
    // process-wide one unless given.
    explicit ModelBanner(std::function<void()> onInstalled = {}, bool compact = false, QWidget *parent = nullptr,
                         ModelDownloader *downloader = nullptr);

    void setModelStatus(const std::optional<ModelStatus> &status);
    const std::optional<ModelStatus> &modelStatus() const { return m_status; }
    bool dismissed() const { return m_dismissed; }
    // The bar shown now.
    ModelBannerBar bar() const;

    void rebuild() override;

private:
    void _onDownloaderChanged();
    void _refresh();
    void _onAction();
    void _onClose();
    // The entries pack left out, in a dialog; "知道了"/"Got It" forgets them.
    QCoro::Task<> _showSkipped(ModelPack pack);

    ModelDownloader *m_downloader;
    std::function<void()> m_onInstalled;
    bool m_compact;
    std::optional<ModelStatus> m_status;
    bool m_dismissed = false;
    QSet<ModelPack> m_installedSeen;
    ModelBannerBar m_bar;

    QWidget *m_icon;
    ProgressRing *m_spinner;
    QLabel *m_text;
    QPushButton *m_action;
    QToolButton *m_close;
    QProgressBar *m_progress;
};
