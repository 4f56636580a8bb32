/*
 * Works out the settings dialog's size and guards its tab switch and its rules load with plain
 * state checks.
 */
#include "app/ui/settings/desktop_settings_state.h"

#include <algorithm>

QSize DesktopSettingsState::dialogSize(QSize view)
{
    // A 1000 × 600 window gives 920 × 536: 944 is cut to 920, while 536 fits.
    return {std::clamp(view.width() - 56, 620, 920), std::clamp(view.height() - 64, 460, 650)};
}

bool DesktopSettingsState::selectTab(DesktopSettingsTab tab)
{
    if (tab == m_tab)
        return false;
    m_tab = tab;
    return true;
}

bool DesktopSettingsState::beginRulesLoad()
{
    if (m_tab != DesktopSettingsTab::Agent || m_rulesText || m_rulesLoading)
        return false;
    m_rulesLoading = true;
    return true;
}

void DesktopSettingsState::finishRulesLoad(std::optional<QString> text)
{
    m_rulesText = text.value_or(QString());
    m_rulesLoading = false;
}
