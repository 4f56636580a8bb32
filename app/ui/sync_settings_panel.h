#pragma once

#include "app/ui/settings_panel_frame.h"

#include <functional>

// The page of the trusted devices this library synchronises with.
// onChanged is called after the page changed the trusted devices.
class SyncSettingsPanel : public SettingsPanelFrame {
    Q_OBJECT
public:
    SyncSettingsPanel(bool embedded, std::function<void()> onChanged, QWidget *parent = nullptr);

protected:
    QString heading() const override;
    QString description() const override;

private:
    std::function<void()> m_onChanged;
};
