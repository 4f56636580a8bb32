/*
 * Builds a settings page whose header row holds two joined tab buttons and an edit-rules button,
 * and keeps its texts and colours in step with the chosen tab. The buttons are made once in the
 * constructor; their labels, styles and the edit button's visibility come from retranslate(),
 * which reads m_tab. A tab click goes through setTab(), which stores the new tab and then calls
 * rebuild(). The edit button closes the surrounding dialog before it runs the caller's callback.
 */
#include "app/ui/desktop/rules_settings_panel.h"

#include "app/common/tr.h"
#include "app/ui/pal.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

RulesSettingsPanel::RulesSettingsPanel(QString rulesText, std::function<void()> onEditRules,
                                       std::function<QCoro::Task<>()> onBootstrapMemory, AgentPanelTab initialTab,
                                       bool embedded, QWidget *parent)
    : SettingsPanelFrame(LineGlyphKind::AgentHead, embedded, parent)
    , m_rulesText(std::move(rulesText))
    , m_onEditRules(std::move(onEditRules))
    , m_onBootstrapMemory(std::move(onBootstrapMemory))
    , m_tab(initialTab)
{
    setObjectName(QStringLiteral("RulesSettingsPanel"));
    auto *row = new QHBoxLayout();
    row->setSpacing(0);
    m_rulesSegment = new QPushButton();
    m_rulesSegment->setObjectName(QStringLiteral("RulesSegment"));
    m_mcpSegment = new QPushButton();
    m_mcpSegment->setObjectName(QStringLiteral("McpSegment"));
    for (QPushButton *segment : {m_rulesSegment, m_mcpSegment}) {
        segment->setCursor(Qt::PointingHandCursor);
        row->addWidget(segment);
    }
    connect(m_rulesSegment, &QPushButton::clicked, this, [this] { setTab(AgentPanelTab::Rules); });
    connect(m_mcpSegment, &QPushButton::clicked, this, [this] { setTab(AgentPanelTab::Mcp); });
    row->addStretch(1);
    m_editRules = new QPushButton();
    m_editRules->setObjectName(QStringLiteral("EditRules"));
    m_editRules->setCursor(Qt::PointingHandCursor);
    connect(m_editRules, &QPushButton::clicked, this, [this] { editRules(); });
    row->addWidget(m_editRules);
    content()->addLayout(row);
    // retranslate() uses the three buttons without null checks, so they have to exist before the
    // first rebuild.
    rebuild();
}

void RulesSettingsPanel::setTab(AgentPanelTab tab)
{
    if (tab == m_tab)
        return;
    // Stored before the rebuild because description() and retranslate() read m_tab to pick the
    // text, the highlighted segment and whether the edit button shows.
    m_tab = tab;
    rebuild();
}

QString RulesSettingsPanel::heading() const
{
    return trPair(QStringLiteral("Agent 规则与 MCP"), QStringLiteral("Agent Rules & MCP"));
}

QString RulesSettingsPanel::description() const
{
    if (m_tab == AgentPanelTab::Rules)
        return trPair(QStringLiteral("库里这篇是唯一的源，分发出去的是各家 agent 实际读的那份。"),
                      QStringLiteral("This note is the single source of truth; publishing syncs it to each Agent’s "
                                     "rule file."));
    return trPair(
        QStringLiteral("一键把 Tessaline 本地 MCP 写入各家 Agent 配置，让它们直接读取空间记忆并提交更新提案。"),
        QStringLiteral("Write Tessaline’s local MCP server into your Agents’ configs so they can read "
                       "Space & Memory and submit Proposals."));
}

void RulesSettingsPanel::retranslate()
{
    // The two segments look like one control: the first rounds its left corners, the second its
    // right ones and drops its left border, so the shared edge is one pixel wide instead of two.
    const auto segmentStyle = [](bool current, bool first) {
        return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 4px 14px;"
                              " font-size: 12.5px; %4 }")
            .arg(current ? Pal::accentText().name() : Pal::meta().name(),
                 current ? Pal::accentTint().name() : Pal::cardAlt().name(), Pal::border().name(),
                 first ? QStringLiteral("border-top-left-radius: 7px; border-bottom-left-radius: 7px;")
                       : QStringLiteral("border-top-right-radius: 7px; border-bottom-right-radius: 7px;"
                                        " border-left: none;"));
    };
    m_rulesSegment->setText(trPair(QStringLiteral("规则分发"), QStringLiteral("Rules")));
    m_rulesSegment->setStyleSheet(segmentStyle(m_tab == AgentPanelTab::Rules, true));
    m_mcpSegment->setText(trPair(QStringLiteral("MCP 接入"), QStringLiteral("MCP")));
    m_mcpSegment->setStyleSheet(segmentStyle(m_tab == AgentPanelTab::Mcp, false));
    m_editRules->setText(trPair(QStringLiteral("改规则"), QStringLiteral("Edit Rules")));
    m_editRules->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                              " font-size: 12.5px; }")
                                   .arg(Pal::link().name()));
    m_editRules->setVisible(m_tab == AgentPanelTab::Rules);
}

void RulesSettingsPanel::editRules()
{
    // Copied to the stack because accept() may lead to this panel being destroyed with its dialog;
    // after the loop no member is touched, so the call below still works.
    std::function<void()> onEditRules = m_onEditRules;
    // Takes the nearest enclosing QDialog. When the panel sits in no dialog, the loop ends at the
    // null parent and the callback still runs.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->accept();
            break;
        }
    }
    // Calling an empty std::function throws std::bad_function_call, so a panel made without a
    // callback just closes its dialog.
    if (onEditRules)
        onEditRules();
}
