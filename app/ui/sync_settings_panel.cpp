/*
 * Supplies the heading and description of the device page to the shared settings frame.
 */
#include "app/ui/sync_settings_panel.h"

#include "app/common/tr.h"

SyncSettingsPanel::SyncSettingsPanel(bool embedded, std::function<void()> onChanged, QWidget *parent)
    : SettingsPanelFrame(LineGlyphKind::Sync, embedded, parent)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("SyncSettingsPanel"));
    // Called here because virtual calls made during the base constructor would not yet reach the
    // overrides below.
    rebuild();
}

QString SyncSettingsPanel::heading() const
{
    return trPair(QStringLiteral("设备管理"), QStringLiteral("Trusted Devices"));
}

QString SyncSettingsPanel::description() const
{
    return trPair(QStringLiteral("绑定一次之后，同一 Wi-Fi 下会自动对齐，无需再输地址或配对码。"),
                  QStringLiteral("Pair once and devices on the same Wi-Fi sync automatically — no IP or code needed."));
}
