#pragma once

#include "app/agents/agent_target.h"
#include "app/agents/mcp_target.h"
#include "app/ui/settings/desktop_settings_tab.h"
#include "app/ui/settings/settings_panel_frame.h"

#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The page that hands the library's rules note and the MCP server to the
// coding agents on this machine, with two tabs: Rules (publish the note to
// the agents' rule files) and MCP (register the server script in their
// configuration files), a bar that opens the memory bootstrap, the tab's
// list of files with their status, and its footer. The rules text is the
// note's Markdown as loaded by the settings dialog. "Edit Rules" closes the
// enclosing dialog first and then calls onEditRules.
//
// The rules scan starts at once; the MCP scan (which first installs the
// script beside the database, once per panel) when the MCP tab is first
// shown. Every action ends with a new scan of its tab; failures show as one
// line in the tab's footer.
class RulesSettingsPanel : public SettingsPanelFrame {
    Q_OBJECT
public:
    RulesSettingsPanel(QString rulesText, std::function<void()> onEditRules,
                       std::function<QCoro::Task<>()> onBootstrapMemory, AgentPanelTab initialTab, bool embedded,
                       QWidget *parent = nullptr);
    ~RulesSettingsPanel() override;

    AgentPanelTab tab() const { return m_tab; }
    const QString &rulesText() const { return m_rulesText; }
    void setTab(AgentPanelTab tab);

    // State as shown (tests).
    bool rulesScanning() const { return m_rulesScanning; }
    bool mcpScanning() const { return m_mcpScanning; }
    bool mcpScanned() const { return m_mcpScanned; }
    const QList<RuleInspection> &ruleInspections() const { return m_rules; }
    const QList<McpInspection> &mcpInspections() const { return m_mcp; }
    const std::optional<QString> &scriptPath() const { return m_scriptPath; }
    QString footerMessage() const;
    QLabel *sizeLine() const { return m_sizeLine; }
    QPushButton *footerAction() const { return m_footerAction; }
    // The action button of row i of the list shown ("Publish", "Connect",
    // "Update" or "Remove"), or null (a synced rule file has none).
    QPushButton *rowAction(int i) const;

Q_SIGNALS:
    // A scan or an action ended and the page shows its result.
    void settled();

protected:
    QString heading() const override;
    QString description() const override;
    void retranslate() override;

private:
    void editRules();
    void refresh();
    void fillRulesBody();
    void fillMcpBody();
    void fillFooter();
    QWidget *row(const QString &name, const QString &chipText, const QColor &chipColor, const QString &path,
                 const std::optional<QString> &error, QWidget *trailing);
    void clearBody();

    QCoro::Task<> scanRules();
    QCoro::Task<> scanMcp();
    // One action of a tab: clears the tab's error (and notice), runs work;
    // on failure shows failureText of its cause in the footer, else calls
    // succeeded with work's count and scans the tab again.
    QCoro::Task<> act(AgentPanelTab tab, std::function<QCoro::Task<int>()> work,
                      std::function<QString(const QString &)> failureText,
                      std::function<void(RulesSettingsPanel &, int)> succeeded);
    void publish(const AgentTarget &target);
    void publishAll();
    void install(const McpTarget &target);
    void uninstall(const McpTarget &target);
    void installAll();
    void copyScriptPath();

    QString m_rulesText;
    std::function<void()> m_onEditRules;
    std::function<QCoro::Task<>()> m_onBootstrapMemory;
    AgentPanelTab m_tab;
    const QList<AgentTarget> m_targets;
    const QList<McpTarget> m_mcpTargets;

    QList<RuleInspection> m_rules;
    bool m_rulesScanning = true;
    std::optional<QString> m_rulesError;
    int m_published = 0;

    std::optional<QString> m_scriptPath;
    QList<McpInspection> m_mcp;
    bool m_mcpScanning = false;
    bool m_mcpScanned = false;
    std::optional<QString> m_mcpError;
    std::optional<QString> m_mcpNotice;

    QPushButton *m_rulesSegment = nullptr;
    QPushButton *m_mcpSegment = nullptr;
    QPushButton *m_editRules = nullptr;
    QLabel *m_sizeLine = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_scriptRow = nullptr;
    QLabel *m_scriptPathLabel = nullptr;
    QPushButton *m_copyPath = nullptr;
    QLabel *m_bootstrapTitle = nullptr;
    QLabel *m_bootstrapHint = nullptr;
    QPushButton *m_bootstrap = nullptr;
    QVBoxLayout *m_body = nullptr;
    QList<QPushButton *> m_rowActions;
    QLabel *m_footerFirst = nullptr;
    QLabel *m_footerLeft = nullptr;
    QPushButton *m_footerAction = nullptr;
    QList<QWidget *> m_dividers;
    QList<LineGlyph *> m_icons;
};
