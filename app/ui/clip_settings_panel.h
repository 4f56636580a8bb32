#pragma once

#include "app/ui/settings_panel_frame.h"

// The page of the browser web clipper: how to install the extension and the
// clip token.
class ClipSettingsPanel : public SettingsPanelFrame {
    Q_OBJECT
public:
    explicit ClipSettingsPanel(bool embedded, QWidget *parent = nullptr);

protected:
    QString heading() const override;
    QString description() const override;
};
