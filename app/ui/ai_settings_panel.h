#pragma once

#include "app/ui/settings_panel_frame.h"

// The page where the user brings an AI endpoint for the paper reader.
// embedded: shown inside the settings dialog (else in a dialog of its own).
class AiSettingsPanel : public SettingsPanelFrame {
    Q_OBJECT
public:
    explicit AiSettingsPanel(bool embedded, QWidget *parent = nullptr);

protected:
    QString heading() const override;
    QString description() const override;
};
