#pragma once

#include "app/ui/settings/desktop_settings_tab.h"

#include <QSize>
#include <QString>
#include <optional>

// The rules of the settings dialog that need no screen: its size for a
// window, the tab shown, and the one load of the agent rules text per
// opening (the agent tab shows a progress ring until that text is in).
class DesktopSettingsState {
public:
    explicit DesktopSettingsState(DesktopSettingsTab initialTab)
        : m_tab(initialTab)
    {
    }

    // The window less 56 × 64, clamped to 620 … 920 wide and 460 … 650 high.
    static QSize dialogSize(QSize view);

    DesktopSettingsTab tab() const { return m_tab; }
    // Shows tab; false when it was already shown (nothing changes).
    bool selectTab(DesktopSettingsTab tab);

    // Whether a load of the rules text should start now: the agent tab is
    // shown, no text is kept and no load runs. When it answers true the load
    // counts as running.
    bool beginRulesLoad();
    // The load ended: with the text, or none when it failed (the panel then
    // opens on an empty text, which is kept like any other).
    void finishRulesLoad(std::optional<QString> text);

    const std::optional<QString> &rulesText() const { return m_rulesText; }
    bool rulesLoading() const { return m_rulesLoading; }
    // The agent tab can show its panel.
    bool rulesReady() const { return m_rulesText.has_value() && !m_rulesLoading; }

private:
    DesktopSettingsTab m_tab;
    std::optional<QString> m_rulesText;
    bool m_rulesLoading = false;
};
