/*
 * Turns the agent panel's state into display strings, some paired with a tone or a flag. Nothing
 * is kept between calls: each function picks its wording through trPair when called, so a caller
 * has to ask again after a language change.
 */
#include "app/ui/settings/agent_panel_texts.h"

#include "app/agents/rules_publisher.h"
#include "app/common/tr.h"

using namespace Qt::StringLiterals;

namespace {

// Rules are injected whole into every conversation; past this many lines
// each one weighs noticeably less.
constexpr int longRulesLines = 150;

bool _isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

namespace AgentPanelTexts {

QColor amber()
{
    return QColor::fromRgba(0xFFD8A657);
}

// A blank note is answered first, because splitting an empty string still gives one part and would
// be reported as one line. toUcs4 counts a character stored as a surrogate pair once, where
// QString::size() would count two.
RulesSize rulesSize(const QString &rulesText)
{
    if (_isBlank(rulesText))
        return {trPair(u"规则还是空的"_s, u"Rules are empty"_s), false};
    const int lines = int(RulesPublisher::normalize(rulesText).trimmed().split(u'\n').size());
    const int chars = int(rulesText.toUcs4().size());
    // Exactly 150 lines is still within the limit; 151 sets the flag.
    return {QString::number(lines) + trPair(u" 行 · "_s, u" lines · "_s) + QString::number(chars) +
                trPair(u" 字"_s, u" chars"_s),
            lines > longRulesLines};
}

QString tooLongWarning()
{
    return trPair(u"已经够长了。规则是全量注入的，超长会稀释每一条的权重——该删的就删。"_s,
                  u"Getting long. Rules are injected in full, so excess length dilutes every line — trim what you "
                  "can."_s);
}

Chip ruleChip(RuleStatus status)
{
    switch (status) {
    case RuleStatus::Synced:
        return {trPair(u"已一致"_s, u"Synced"_s), Chip::Tone::Good};
    case RuleStatus::Different:
        return {trPair(u"有差异"_s, u"Modified"_s), Chip::Tone::Amber};
    case RuleStatus::Missing:
        // Missing leaves the switch rather than returning, so a value outside the enumerators gets
        // the muted chip as well.
        break;
    }
    return {trPair(u"未创建"_s, u"Missing"_s), Chip::Tone::Muted};
}

Chip mcpChip(McpStatus status)
{
    switch (status) {
    case McpStatus::Installed:
        return {trPair(u"已接入"_s, u"Connected"_s), Chip::Tone::Good};
    case McpStatus::Outdated:
        return {trPair(u"路径需更新"_s, u"Outdated"_s), Chip::Tone::Amber};
    case McpStatus::Missing:
        break;
    }
    return {trPair(u"未接入"_s, u"Not connected"_s), Chip::Tone::Muted};
}

QString rulesPendingLine(int pending)
{
    // The count stands at the front in both languages, so it is joined on here instead of through
    // a placeholder.
    if (pending == 0)
        return trPair(u"都和库里一致"_s, u"All targets are up to date"_s);
    return QString::number(pending) + trPair(u" 份需要分发；覆盖前会把旧内容存成 .tqbak"_s,
                                             u" pending; existing files are backed up as .tqbak before overwriting"_s);
}

QString mcpPendingLine(int pending)
{
    // The count only chooses between the two sentences and is not shown.
    if (pending == 0)
        return trPair(u"所有已识别的 Agent 均已接入"_s, u"All detected Agents are connected"_s);
    return trPair(u"仅写入 tessaline 一项，保留其他 MCP；修改前自动备份 .tqbak"_s,
                  u"Writes only the tessaline entry and keeps other MCPs; backs up to .tqbak first"_s);
}

QString publishedLine(int count)
{
    // arg() runs on the wording already chosen, so both languages have to keep their %1.
    return trPair(u"已分发 %1 份"_s, u"Published to %1 targets"_s).arg(count);
}

} // namespace AgentPanelTexts
