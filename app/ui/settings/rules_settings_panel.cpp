/*
 * Builds the agent settings page, which inspects each agent's rule file and MCP configuration and
 * writes them on request. The constructor lays out the lasting widgets once; retranslate gives
 * them texts and colours, and refresh shows the current state and makes the list rows anew. Scans
 * and writes are coroutines that change the members, refresh, and emit settled if the panel still
 * exists. A successful write is followed by a new scan, so the rows show what inspection found and
 * not what the write was expected to do.
 */
#include "app/ui/settings/rules_settings_panel.h"

#include "app/agents/mcp_installer.h"
#include "app/agents/rules_publisher.h"
#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/ui/settings/agent_panel_texts.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/widgets/panel_body.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The button starts without a parent; the layout it is added to gives it one, and with it an
// owner.
QPushButton *_smallButton()
{
    auto *button = new QPushButton();
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Small outlined text buttons; the quiet variant in the secondary text
// colour; a button without an action is drawn muted.
QString _buttonStyle(bool quiet)
{
    return u"QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 6px;"
           " padding: 3px 10px; font-size: 12px; } QPushButton:hover { background: %3; }"
           " QPushButton:disabled { color: %4; border-color: %4; }"_s.arg(
               quiet ? Pal::meta().name() : Pal::text().name(), Pal::border().name(), Pal::cardAlt().name(),
               Pal::dim().name());
}

QString _linkStyle()
{
    return u"QPushButton { color: %1; background: transparent; border: none; font-size: 12.5px; padding: 0; }"_s.arg(
        Pal::link().name());
}

// The alpha of the colour is kept by HexArgb. Size 11.5 with mono set ends in "font-size: 11.5px;
// font-family: Menlo, monospace;".
QString _labelStyle(const QColor &color, double size = 12.5, bool mono = false)
{
    return u"color: %1; font-size: %2px;%3"_s.arg(color.name(QColor::HexArgb)).arg(size).arg(
        mono ? u" font-family: Menlo, monospace;"_s : QString());
}

QColor _chipColor(AgentPanelTexts::Chip::Tone tone)
{
    switch (tone) {
    case AgentPanelTexts::Chip::Tone::Good:
        return Pal::accentText();
    case AgentPanelTexts::Chip::Tone::Amber:
        return AgentPanelTexts::amber();
    case AgentPanelTexts::Chip::Tone::Muted:
        // Muted leaves the switch and takes the return below, which also covers a value that
        // matches no case.
        break;
    }
    return Pal::meta();
}

QLabel *_elidedMono(const QString &text)
{
    auto *label = new QLabel();
    label->setText(text);
    label->setToolTip(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(40);
    // The Ignored policy drops the text's own width as a wish, so a long path cannot widen the
    // panel. The label takes the width it is given, at least 40 pixels, and what does not fit is
    // cut off; the tooltip still holds the full text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setStyleSheet(_labelStyle(Pal::meta(), 11.5, true));
    return label;
}

QWidget *_checkMark()
{
    auto *mark = new QLabel(u"✓"_s);
    mark->setStyleSheet(_labelStyle(Pal::accentText(), 15));
    return mark;
}

bool _isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A writing operation counted as one write.
QCoro::Task<int> _once(QCoro::Task<> work)
{
    // An exception from the work leaves here, so 1 is returned only for a write that finished. The
    // count lets act treat single and batch writes alike.
    co_await work;
    co_return 1;
}

QString _failureText(const std::exception &e)
{
    // An AppError brings its own message text; other exceptions offer only what(), which is read
    // as UTF-8.
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace

RulesSettingsPanel::RulesSettingsPanel(QString rulesText, std::function<void()> onEditRules,
                                       std::function<QCoro::Task<>()> onBootstrapMemory, AgentPanelTab initialTab,
                                       bool embedded, QWidget *parent)
    : SettingsPanelFrame(LineGlyphKind::AgentHead, embedded, parent)
    , m_rulesText(std::move(rulesText))
    , m_onEditRules(std::move(onEditRules))
    , m_onBootstrapMemory(std::move(onBootstrapMemory))
    , m_tab(initialTab)
    , m_targets(defaultTargets())
    , m_mcpTargets(defaultMcpTargets())
{
    setObjectName(u"RulesSettingsPanel"_s);
    const auto divider = [this] {
        auto *line = new QWidget();
        line->setFixedHeight(1);
        // Kept in a list so that retranslate can colour the lines again in the current theme.
        m_dividers << line;
        return line;
    };

    auto *tabs = new QHBoxLayout();
    tabs->setSpacing(0);
    m_rulesSegment = _smallButton();
    m_rulesSegment->setObjectName(u"RulesSegment"_s);
    m_mcpSegment = _smallButton();
    m_mcpSegment->setObjectName(u"McpSegment"_s);
    tabs->addWidget(m_rulesSegment);
    tabs->addWidget(m_mcpSegment);
    connect(m_rulesSegment, &QPushButton::clicked, this, [this] { setTab(AgentPanelTab::Rules); });
    connect(m_mcpSegment, &QPushButton::clicked, this, [this] { setTab(AgentPanelTab::Mcp); });
    tabs->addStretch(1);
    m_editRules = _smallButton();
    m_editRules->setObjectName(u"EditRules"_s);
    connect(m_editRules, &QPushButton::clicked, this, [this] { editRules(); });
    tabs->addWidget(m_editRules);
    content()->addLayout(tabs);

    m_sizeLine = new QLabel();
    m_sizeLine->setObjectName(u"RulesSize"_s);
    m_warning = new QLabel();
    m_warning->setWordWrap(true);
    content()->addWidget(m_sizeLine);
    content()->addWidget(m_warning);
    m_scriptRow = new QWidget();
    auto *scriptLine = new QHBoxLayout(m_scriptRow);
    scriptLine->setContentsMargins(0, 0, 0, 0);
    m_scriptPathLabel = _elidedMono(QString());
    m_copyPath = _smallButton();
    connect(m_copyPath, &QPushButton::clicked, this, [this] { copyScriptPath(); });
    scriptLine->addWidget(m_scriptPathLabel, 1);
    scriptLine->addWidget(m_copyPath);
    content()->addWidget(m_scriptRow);

    content()->addWidget(divider());
    auto *bar = new QHBoxLayout();
    bar->setSpacing(10);
    auto *barIcon = new LineGlyph(LineGlyphKind::Sparkle, 18);
    m_icons << barIcon;
    bar->addWidget(barIcon, 0, Qt::AlignTop);
    auto *barText = new QVBoxLayout();
    barText->setSpacing(2);
    m_bootstrapTitle = new QLabel();
    m_bootstrapHint = new QLabel();
    m_bootstrapHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barText->addWidget(m_bootstrapTitle);
    barText->addWidget(m_bootstrapHint);
    bar->addLayout(barText, 1);
    m_bootstrap = _smallButton();
    m_bootstrap->setObjectName(u"BootstrapMemory"_s);
    connect(m_bootstrap, &QPushButton::clicked, this, [this] {
        // Without a callback the button does nothing. The call runs on a local copy, which lasts
        // until the call returns even if the panel and its member go away meanwhile.
        if (const std::function<QCoro::Task<>()> open = m_onBootstrapMemory)
            open();
    });
    bar->addWidget(m_bootstrap);
    content()->addLayout(bar);
    content()->addWidget(divider());

    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(240);
    auto *list = new QWidget();
    m_body = new QVBoxLayout(list);
    m_body->setContentsMargins(0, 4, 0, 4);
    m_body->setSpacing(10);
    scroll->setWidget(list);
    content()->addWidget(scroll, 1);

    content()->addWidget(divider());
    m_footerFirst = new QLabel();
    m_footerFirst->setWordWrap(true);
    content()->addWidget(m_footerFirst);
    auto *footer = new QHBoxLayout();
    m_footerLeft = new QLabel();
    m_footerLeft->setWordWrap(true);
    m_footerAction = _smallButton();
    m_footerAction->setObjectName(u"FooterAction"_s);
    connect(m_footerAction, &QPushButton::clicked, this, [this] {
        // One button serves both tabs, so the tab is read at the click and not when the signal is
        // connected.
        if (m_tab == AgentPanelTab::Rules)
            publishAll();
        else
            installAll();
    });
    footer->addWidget(m_footerLeft, 1);
    footer->addWidget(m_footerAction);
    content()->addLayout(footer);

    // The widgets above must exist by now, because retranslate and refresh use them without null
    // checks.
    rebuild();
    // The rules are scanned whichever tab opens first, while the MCP scan waits for its tab, as it
    // may have to install the script. Neither task is awaited: a QCoro task starts at once and
    // goes on after its Task object is dropped.
    scanRules();
    if (m_tab == AgentPanelTab::Mcp)
        scanMcp();
}

RulesSettingsPanel::~RulesSettingsPanel() = default;

void RulesSettingsPanel::setTab(AgentPanelTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // The description and the segment styles depend on the tab, and refresh alone sets neither of
    // them.
    rebuild();
    // Only the first visit to the MCP tab starts a scan here. A failed scan also sets
    // m_mcpScanned, so switching back and forth does not repeat it; the scanning flag keeps a
    // quick return from starting a second one beside the first.
    if (tab == AgentPanelTab::Mcp && !m_mcpScanned && !m_mcpScanning)
        scanMcp();
}

QString RulesSettingsPanel::heading() const
{
    return trPair(u"Agent 规则与 MCP"_s, u"Agent Rules & MCP"_s);
}

QString RulesSettingsPanel::description() const
{
    if (m_tab == AgentPanelTab::Rules)
        return trPair(u"库里这篇是唯一的源，分发出去的是各家 agent 实际读的那份。"_s,
                      u"This note is the single source of truth; publishing syncs it to each Agent’s rule file."_s);
    return trPair(u"一键把 Tessaline 本地 MCP 写入各家 Agent 配置，让它们直接读取空间记忆并提交更新提案。"_s,
                  u"Write Tessaline’s local MCP server into your Agents’ configs so they can read Space & Memory "
                  "and submit Proposals."_s);
}

void RulesSettingsPanel::retranslate()
{
    // Both segments share one line between them: in the right one, border-left: none comes after
    // the border shorthand and overrides it, so the right edge of the left segment serves for
    // both.
    const auto segmentStyle = [](bool current, bool first) {
        return u"QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 4px 14px;"
               " font-size: 12.5px; %4 }"_s.arg(current ? Pal::accentText().name() : Pal::meta().name(),
                                                current ? Pal::accentTint().name() : Pal::cardAlt().name(),
                                                Pal::border().name(),
                                                first ? u"border-top-left-radius: 7px; border-bottom-left-radius: 7px;"_s
                                                      : u"border-top-right-radius: 7px; border-bottom-right-radius: 7px;"
                                                        " border-left: none;"_s);
    };
    m_rulesSegment->setText(trPair(u"规则分发"_s, u"Rules"_s));
    m_rulesSegment->setStyleSheet(segmentStyle(m_tab == AgentPanelTab::Rules, true));
    m_mcpSegment->setText(trPair(u"MCP 接入"_s, u"MCP"_s));
    m_mcpSegment->setStyleSheet(segmentStyle(m_tab == AgentPanelTab::Mcp, false));
    m_editRules->setText(trPair(u"改规则"_s, u"Edit Rules"_s));
    m_editRules->setStyleSheet(_linkStyle());
    m_copyPath->setText(trPair(u"复制路径"_s, u"Copy Path"_s));
    m_copyPath->setStyleSheet(_linkStyle());
    for (QWidget *line : std::as_const(m_dividers))
        line->setStyleSheet(u"background: %1;"_s.arg(Pal::rule().name()));
    for (LineGlyph *icon : std::as_const(m_icons))
        icon->setColor(Pal::accentText());
    m_bootstrapTitle->setText(trPair(u"从各家 Agent 初始化个人记忆"_s, u"Bootstrap Memory from Agents"_s));
    m_bootstrapTitle->setStyleSheet(_labelStyle(Pal::textStrong(), 13) + u" font-weight: 600;"_s);
    m_bootstrapHint->setText(trPair(u"探测本机规则、Memory 与历史对话，生成初始化指令交给 Agent 提炼"_s,
                                    u"Detect local rules, Memory & chats and generate a prompt for your Agent"_s));
    m_bootstrapHint->setStyleSheet(_labelStyle(Pal::meta(), 12));
    m_bootstrap->setText(trPair(u"初始化记忆"_s, u"Bootstrap"_s));
    m_bootstrap->setStyleSheet(_buttonStyle(false));
    m_footerAction->setStyleSheet(_buttonStyle(false));
    // The rows carry their own texts and colours, so they have to be made anew to take on another
    // language or theme.
    refresh();
}

// Shows the member state as it is at the call, so callers change the members first and then
// refresh. Lasting widgets are updated in place, while the list is emptied and filled again for
// the current tab.
void RulesSettingsPanel::refresh()
{
    const bool rulesTab = m_tab == AgentPanelTab::Rules;
    m_editRules->setVisible(rulesTab);
    const AgentPanelTexts::RulesSize size = AgentPanelTexts::rulesSize(m_rulesText);
    const QColor sizeColor = size.tooLong ? AgentPanelTexts::amber() : Pal::meta();
    m_sizeLine->setText(size.text);
    m_sizeLine->setStyleSheet(_labelStyle(sizeColor, 12));
    m_sizeLine->setVisible(rulesTab);
    m_warning->setText(AgentPanelTexts::tooLongWarning());
    m_warning->setStyleSheet(_labelStyle(AgentPanelTexts::amber(), 12));
    m_warning->setVisible(rulesTab && size.tooLong);
    // The row appears only once a scan has stored the script path. Its label shows a prefix before
    // the path, which is why copyScriptPath reads m_scriptPath and not the label.
    m_scriptRow->setVisible(!rulesTab && m_scriptPath.has_value());
    const QString scriptText = trPair(u"脚本："_s, u"Script: "_s) + m_scriptPath.value_or(QString());
    m_scriptPathLabel->setText(scriptText);
    m_scriptPathLabel->setToolTip(scriptText);

    clearBody();
    if (rulesTab)
        fillRulesBody();
    else
        fillMcpBody();
    // Added after the rows, so that spare height gathers below them and does not spread them
    // apart.
    m_body->addStretch(1);
    fillFooter();
}

void RulesSettingsPanel::clearBody()
{
    // These pointers refer to buttons in the body and must go when it is emptied; otherwise
    // rowAction could hand out a button of an earlier fill.
    m_rowActions.clear();
    clearPanelBody(m_body);
}

// Builds one list entry: name and status chip above the path, then the error if there is one, with
// trailing at the right edge. The caller must pass a trailing widget, and the row's layout makes
// it a child of the row, so it is deleted along with it.
QWidget *RulesSettingsPanel::row(const QString &name, const QString &chipText, const QColor &chipColor,
                                 const QString &path, const std::optional<QString> &error, QWidget *trailing)
{
    auto *widget = new QWidget();
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    auto *text = new QVBoxLayout();
    text->setSpacing(2);
    auto *title = new QHBoxLayout();
    auto *nameLabel = new QLabel(name);
    nameLabel->setStyleSheet(_labelStyle(Pal::textStrong(), 13) + u" font-weight: 600;"_s);
    auto *chip = new QLabel(chipText);
    chip->setObjectName(u"StatusChip"_s);
    // The single arg call replaces both places of %1, so the text and the outline share one
    // colour.
    chip->setStyleSheet(u"color: %1; border: 1px solid %1; border-radius: 8px; padding: 0 6px; font-size: 11px;"_s.arg(
        chipColor.name()));
    title->addWidget(nameLabel);
    title->addWidget(chip);
    title->addStretch(1);
    text->addLayout(title);
    text->addWidget(_elidedMono(path));
    if (error) {
        auto *errorLabel = new QLabel(*error);
        errorLabel->setWordWrap(true);
        // Limits a long message to two line spacings plus 4 pixels, so that one failing agent does
        // not push the other rows away: a spacing of 15 gives 34.
        errorLabel->setMaximumHeight(errorLabel->fontMetrics().lineSpacing() * 2 + 4);
        errorLabel->setStyleSheet(_labelStyle(Pal::danger(), 11.5));
        text->addWidget(errorLabel);
    }
    line->addLayout(text, 1);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
    return widget;
}

void RulesSettingsPanel::fillRulesBody()
{
    // During a scan the ring takes the place of the rows, so no row button can start a write from
    // results that are about to be replaced.
    if (m_rulesScanning) {
        m_body->addWidget(new ProgressRing(18), 0, Qt::AlignHCenter);
        return;
    }
    if (m_targets.isEmpty()) {
        auto *none = new QLabel(trPair(u"没拿到 HOME，定位不到各家的路径。"_s,
                                       u"HOME not found; cannot locate Agent rule paths."_s));
        none->setStyleSheet(_labelStyle(Pal::meta()));
        m_body->addWidget(none);
        return;
    }
    for (const RuleInspection &inspection : std::as_const(m_rules)) {
        QWidget *trailing = nullptr;
        if (inspection.status == RuleStatus::Synced) {
            trailing = _checkMark();
            // The null keeps m_rowActions in step with the rows, so index i means row i. With a
            // synced row followed by one that is not, rowAction(0) is null and rowAction(1) is the
            // second row's button.
            m_rowActions << nullptr;
        } else {
            QPushButton *publishButton = _smallButton();
            publishButton->setText(trPair(u"分发"_s, u"Publish"_s));
            publishButton->setStyleSheet(_buttonStyle(false));
            // publish ignores a blank rules text as well; the muted button shows this before the
            // click.
            publishButton->setEnabled(!_isBlank(m_rulesText));
            // The handler holds its own copy of the target, because the next scan replaces m_rules
            // and the loop's reference would not outlast it.
            connect(publishButton, &QPushButton::clicked, this,
                    [this, target = inspection.target] { publish(target); });
            m_rowActions << publishButton;
            trailing = publishButton;
        }
        const AgentPanelTexts::Chip chip = AgentPanelTexts::ruleChip(inspection.status);
        m_body->addWidget(row(inspection.target.name, chip.text, _chipColor(chip.tone), inspection.target.path,
                              inspection.error, trailing));
    }
}

void RulesSettingsPanel::fillMcpBody()
{
    if (m_mcpScanning) {
        m_body->addWidget(new ProgressRing(18), 0, Qt::AlignHCenter);
        return;
    }
    if (m_mcpTargets.isEmpty()) {
        auto *none = new QLabel(trPair(u"没拿到 HOME，定位不到各家 Agent 的配置路径。"_s,
                                       u"HOME not found; cannot locate Agent config paths."_s));
        none->setStyleSheet(_labelStyle(Pal::meta()));
        m_body->addWidget(none);
        return;
    }
    for (const McpInspection &inspection : std::as_const(m_mcp)) {
        // A container is needed because an installed row holds both a button and a check mark.
        // Each MCP row has a button, so unlike in the rules list no null goes into m_rowActions.
        auto *trailing = new QWidget();
        auto *actions = new QHBoxLayout(trailing);
        actions->setContentsMargins(0, 0, 0, 0);
        QPushButton *action = _smallButton();
        if (inspection.status == McpStatus::Installed) {
            action->setText(trPair(u"移除"_s, u"Remove"_s));
            action->setStyleSheet(_buttonStyle(true));
            connect(action, &QPushButton::clicked, this, [this, target = inspection.target] { uninstall(target); });
            actions->addWidget(action);
            actions->addWidget(_checkMark());
        } else {
            // Both labels lead to the same install call; only the wording tells an outdated entry
            // from an absent one.
            action->setText(inspection.status == McpStatus::Outdated ? trPair(u"更新"_s, u"Update"_s)
                                                                      : trPair(u"接入"_s, u"Connect"_s));
            action->setStyleSheet(_buttonStyle(false));
            // Installing writes the script's path, so the button stays muted until a scan has
            // stored one. Removing takes only the target, so the branch above has no such
            // condition.
            action->setEnabled(m_scriptPath.has_value());
            connect(action, &QPushButton::clicked, this, [this, target = inspection.target] { install(target); });
            actions->addWidget(action);
        }
        m_rowActions << action;
        const AgentPanelTexts::Chip chip = AgentPanelTexts::mcpChip(inspection.status);
        m_body->addWidget(row(inspection.target.name, chip.text, _chipColor(chip.tone), inspection.target.display(),
                              inspection.error, trailing));
    }
}

void RulesSettingsPanel::fillFooter()
{
    QString first;
    QColor firstColor = Pal::accentText();
    if (m_tab == AgentPanelTab::Rules) {
        // Each status other than Synced counts as pending: five files with three synced leave two.
        // The list keeps the last results while a new scan runs, so the count then still describes
        // those.
        const int pending = int(std::count_if(m_rules.cbegin(), m_rules.cend(),
                                              [](const RuleInspection &i) { return i.status != RuleStatus::Synced; }));
        // The error is tested first because a failed write leaves m_published as it was; the other
        // way round, an earlier success would hide the new failure.
        if (m_rulesError) {
            first = *m_rulesError;
            firstColor = Pal::danger();
        } else if (m_published > 0) {
            first = AgentPanelTexts::publishedLine(m_published);
        }
        m_footerLeft->setText(AgentPanelTexts::rulesPendingLine(pending));
        m_footerAction->setText(trPair(u"全部分发"_s, u"Publish All"_s));
        m_footerAction->setEnabled(pending > 0 && !_isBlank(m_rulesText));
    } else {
        const int pending = int(std::count_if(m_mcp.cbegin(), m_mcp.cend(),
                                              [](const McpInspection &i) { return i.status != McpStatus::Installed; }));
        // The same precedence holds here: a notice, such as the one from copyScriptPath, is not
        // seen while an error stands.
        if (m_mcpError) {
            first = *m_mcpError;
            firstColor = Pal::danger();
        } else if (m_mcpNotice) {
            first = *m_mcpNotice;
        }
        m_footerLeft->setText(AgentPanelTexts::mcpPendingLine(pending));
        m_footerAction->setText(trPair(u"一键接入全部"_s, u"Connect All"_s));
        m_footerAction->setEnabled(pending >= 1 && m_scriptPath.has_value());
    }
    m_footerFirst->setText(first);
    m_footerFirst->setStyleSheet(_labelStyle(firstColor, 12));
    m_footerFirst->setVisible(!first.isEmpty());
    m_footerLeft->setStyleSheet(_labelStyle(Pal::meta(), 12));
}

QString RulesSettingsPanel::footerMessage() const
{
    // isVisibleTo tells whether the label would show if the panel did, so the message can be read
    // even before the panel is on screen.
    return m_footerFirst->isVisibleTo(const_cast<RulesSettingsPanel *>(this)) ? m_footerFirst->text() : QString();
}

QPushButton *RulesSettingsPanel::rowAction(int i) const
{
    // Null stands for an index out of range as well as for a synced rule, and for each index while
    // the shown tab is being scanned, since the list is empty then.
    return i >= 0 && i < m_rowActions.size() ? m_rowActions[i] : nullptr;
}

void RulesSettingsPanel::editRules()
{
    // Copied before the dialog is accepted, because closing it can destroy this panel along with
    // its members. From there on only the copy is used.
    std::function<void()> onEditRules = m_onEditRules;
    // Looks for the nearest enclosing dialog, however deep the panel sits in it, and closes it
    // before the editor is opened. Without such a dialog just the callback runs.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->accept();
            break;
        }
    }
    if (onEditRules)
        onEditRules();
}

void RulesSettingsPanel::copyScriptPath()
{
    if (!m_scriptPath)
        return;
    QGuiApplication::clipboard()->setText(*m_scriptPath);
    m_mcpNotice = trPair(u"已复制 MCP 脚本路径"_s, u"MCP script path copied"_s);
    refresh();
}

QCoro::Task<> RulesSettingsPanel::scanRules()
{
    // The panel can be destroyed while the coroutine is suspended. After a co_await the members
    // are therefore reached only through guard.get(), and a null result ends the work.
    ScreenGuard guard(this);
    m_rulesScanning = true;
    refresh();
    auto task = RulesPublisher::inspectAll(m_targets, m_rulesText);
    QList<RuleInspection> inspections = co_await task;
    auto *self = guard.get();
    if (!self)
        co_return;
    // Results and flag must both be set before the refresh: with the flag still up, fillRulesBody
    // would draw the ring again and no rows. Listeners to settled then find the finished list.
    self->m_rules = std::move(inspections);
    self->m_rulesScanning = false;
    self->refresh();
    Q_EMIT self->settled();
}

QCoro::Task<> RulesSettingsPanel::scanMcp()
{
    ScreenGuard guard(this);
    m_mcpScanning = true;
    // The notice is left alone on purpose of order: act sets it just before this scan, and it has
    // to stay readable afterwards.
    m_mcpError.reset();
    refresh();
    // Local copies, so that the steps after the first co_await need no member of a panel that may
    // be gone.
    const QList<McpTarget> targets = m_mcpTargets;
    std::optional<QString> path = m_scriptPath;
    try {
        // The script is installed only while no path is known; later scans, such as the one after
        // each write, reuse the stored path.
        if (!path) {
            auto install = McpInstaller::ensureScriptInstalled();
            path = co_await install;
        }
        auto inspect = McpInstaller::inspectAll(targets, *path);
        QList<McpInspection> inspections = co_await inspect;
        auto *self = guard.get();
        if (!self)
            co_return;
        // Path and results are stored together after both steps have succeeded, so a failure in
        // either leaves the earlier ones in place.
        self->m_scriptPath = path;
        self->m_mcp = std::move(inspections);
    } catch (const std::exception &e) {
        // Logged before the guard is asked, so the failure is on record even if the panel has been
        // closed.
        qCWarning(lcAgents) << "MCP scan failed:" << e.what();
        auto *self = guard.get();
        if (!self)
            co_return;
        self->m_mcpError = trPair(u"初始化 MCP 脚本失败："_s, u"Failed to initialize MCP script: "_s) + _failureText(e);
    }
    auto *self = guard.get();
    if (!self)
        co_return;
    // Success and failure both arrive here, so the ring goes away in either case and a failed scan
    // counts as done for setTab.
    self->m_mcpScanned = true;
    self->m_mcpScanning = false;
    self->refresh();
    Q_EMIT self->settled();
}

// Runs one write and shows how it ended. The work yields a count, failureText turns the reason
// into a footer line, and succeeded stores the outcome in the panel. After a failure nothing is
// scanned again and settled is emitted here; after a success the scan emits it, so a run that the
// panel outlives gives one signal of its own.
QCoro::Task<> RulesSettingsPanel::act(AgentPanelTab tab, std::function<QCoro::Task<int>()> work,
                                      std::function<QString(const QString &)> failureText,
                                      std::function<void(RulesSettingsPanel &, int)> succeeded)
{
    ScreenGuard guard(this);
    if (tab == AgentPanelTab::Rules) {
        m_rulesError.reset();
    } else {
        m_mcpError.reset();
        m_mcpNotice.reset();
    }
    int result = 0;
    std::optional<QString> failure;
    try {
        // As a parameter, work is kept in the coroutine's frame, so the copies it captured live
        // until the write has ended, even if the panel goes first.
        auto task = work();
        result = co_await task;
    } catch (const std::exception &e) {
        qCWarning(lcAgents) << "an agent file action failed:" << e.what();
        failure = failureText(_failureText(e));
    }
    auto *self = guard.get();
    if (!self)
        co_return;
    // The error belongs to the tab the action was started from, which need not be the one shown
    // now; fillFooter brings it up when that tab is shown.
    if (failure) {
        (tab == AgentPanelTab::Rules ? self->m_rulesError : self->m_mcpError) = failure;
        self->refresh();
        Q_EMIT self->settled();
        co_return;
    }
    // This must come before the scan, whose first refresh already draws the footer with the new
    // count or notice. The callback gets the panel as an argument, so it never holds a pointer
    // across the wait.
    succeeded(*self, result);
    if (tab == AgentPanelTab::Rules)
        co_await self->scanRules();
    else
        co_await self->scanMcp();
}

void RulesSettingsPanel::publish(const AgentTarget &target)
{
    // Stops a blank rules text from being handed over as the new content of an agent's file.
    if (_isBlank(m_rulesText))
        return;
    act(
        AgentPanelTab::Rules, [target, rules = m_rulesText] { return _once(RulesPublisher::publish(target, rules)); },
        [display = target.display()](const QString &e) {
            // Both values go in with one arg call, so a %2 inside the path is not mistaken for a
            // marker.
            return trPair(u"写 %1 失败：%2"_s, u"Failed to write %1: %2"_s).arg(display, e);
        },
        [](RulesSettingsPanel &self, int) { self.m_published = 1; });
}

void RulesSettingsPanel::publishAll()
{
    // The write works on copies of the list and the text, so a scan that ends meanwhile cannot
    // change them. A count of 3 brings up the published line, while 0 leaves it hidden.
    act(
        AgentPanelTab::Rules, [inspections = m_rules, rules = m_rulesText] {
            return RulesPublisher::publishAll(inspections, rules);
        },
        [](const QString &e) { return trPair(u"分发失败："_s, u"Publish failed: "_s) + e; },
        [](RulesSettingsPanel &self, int count) { self.m_published = count; });
}

void RulesSettingsPanel::install(const McpTarget &target)
{
    if (!m_scriptPath)
        return;
    act(
        AgentPanelTab::Mcp, [target, path = *m_scriptPath] { return _once(McpInstaller::install(target, path)); },
        [display = target.display()](const QString &e) {
            return trPair(u"写入 %1 失败：%2"_s, u"Failed to write %1: %2"_s).arg(display, e);
        },
        [name = target.name](RulesSettingsPanel &self, int) {
            self.m_mcpNotice = trPair(u"已为 %1 接入 Tessaline MCP（重启对应 Agent 后生效）"_s,
                                      u"Connected Tessaline MCP for %1 (restart the Agent to apply)"_s)
                                   .arg(name);
        });
}

void RulesSettingsPanel::uninstall(const McpTarget &target)
{
    // No script path is checked, as removal needs only the target. The scan that follows decides
    // whether the row offers Connect again.
    act(
        AgentPanelTab::Mcp, [target] { return _once(McpInstaller::uninstall(target)); },
        [display = target.display()](const QString &e) {
            return trPair(u"移除 %1 失败：%2"_s, u"Failed to remove %1: %2"_s).arg(display, e);
        },
        [name = target.name](RulesSettingsPanel &self, int) {
            self.m_mcpNotice = trPair(u"已从 %1 移除 Tessaline MCP"_s, u"Removed Tessaline MCP from %1"_s).arg(name);
        });
}

void RulesSettingsPanel::installAll()
{
    if (!m_scriptPath)
        return;
    act(
        AgentPanelTab::Mcp, [inspections = m_mcp, path = *m_scriptPath] {
            return McpInstaller::installAll(inspections, path);
        },
        [](const QString &e) { return trPair(u"批量接入失败："_s, u"Batch install failed: "_s) + e; },
        [](RulesSettingsPanel &self, int count) {
            // Unlike the published line, this notice is also set for a count of 0, because
            // fillFooter only asks whether a notice exists.
            self.m_mcpNotice = trPair(u"已一键接入 %1 个 Agent（重启对应 Agent 后生效）"_s,
                                      u"Connected %1 Agents (restart them to apply)"_s)
                                   .arg(count);
        });
}
