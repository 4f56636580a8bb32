#pragma once

#include "app/ui/desktop/desktop_settings_tab.h"
#include "app/ui/settings_panel_frame.h"

#include <functional>
#include <qcoro/qcorotask.h>

class QPushButton;

// The page that hands the library's rules note and the MCP server to the
// coding agents on this machine, with two sub-pages (rules, MCP). The rules
// text is the note's Markdown as loaded by the settings dialog. "Edit Rules"
// closes the enclosing dialog first and then calls onEditRules.
class RulesSettingsPanel : public SettingsPanelFrame {
    Q_OBJECT
public:
    RulesSettingsPanel(QString rulesText, std::function<void()> onEditRules,
                       std::function<QCoro::Task<>()> onBootstrapMemory, AgentPanelTab initialTab, bool embedded,
                       QWidget *parent = nullptr);

    AgentPanelTab tab() const { return m_tab; }
    const QString &rulesText() const { return m_rulesText; }
    void setTab(AgentPanelTab tab);

protected:
    QString heading() const override;
    QString description() const override;
    void retranslate() override;

private:
    void editRules();

    QString m_rulesText;
    std::function<void()> m_onEditRules;
    std::function<QCoro::Task<>()> m_onBootstrapMemory;
    AgentPanelTab m_tab;
    QPushButton *m_rulesSegment = nullptr;
    QPushButton *m_mcpSegment = nullptr;
    QPushButton *m_editRules = nullptr;
};
