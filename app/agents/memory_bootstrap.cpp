/*
 * Finds the places where agents keep rules and conversations, and writes the prompt that asks an
 * agent to distil them into memory cards. scanLocalSources turns the fixed table into entries that
 * carry an existence flag and adds the library itself. The caller passes a selection of such
 * entries to buildPrompt, which groups them by kind and collects the text as a list of lines
 * joined at the end. The two steps share no state, and both take each wording in the interface
 * language at the time of the call.
 */
#include "app/agents/memory_bootstrap.h"

#include "app/agents/home_folder.h"
#include "app/common/tr.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// One row of the table below. It holds plain pointers to literals in both languages, so the
// language is chosen at each scan and not once when the table is set up.
struct KnownSource {
    const char16_t *id;
    MemorySourceKind kind;
    // Relative to the home folder, with forward slashes; it may name a file, a folder or a
    // database, since only its existence is tested.
    const char16_t *relativePath;
    const char16_t *labelZh;
    const char16_t *labelEn;
    const char16_t *detailZh;
    const char16_t *detailEn;
};

// The order here is the order of the scan's result, and within one kind also that of the prompt. A
// row's kind decides under which heading it appears. The id "antigravity_history" is also tested
// in _sourceLine, so renaming it here alone would drop the extra folder from the prompt.
const KnownSource knownSources[] = {
    {u"claude_rules", MemorySourceKind::Rules, u".claude/CLAUDE.md", u"Claude Code 全局规则",
     u"Claude Code Global Rules", u"全局偏好、写作与工程规范", u"Global preferences, writing & engineering rules"},
    {u"codex_rules", MemorySourceKind::Rules, u".codex/AGENTS.md", u"Codex 全局规则", u"Codex Global Rules",
     u"Codex 全局协作指令与习惯", u"Codex global instructions & habits"},
    {u"gemini_rules", MemorySourceKind::Rules, u".gemini/GEMINI.md", u"Antigravity / Gemini 全局规则",
     u"Antigravity / Gemini Global Rules", u"行为准则与长期偏好", u"Behavioral guidelines & long-term preferences"},
    {u"cursor_rules", MemorySourceKind::Rules, u".cursor/rules", u"Cursor 规则目录", u"Cursor Rules Directory",
     u"Cursor 规则文件与编码风格", u"Cursor rule files & coding style"},
    {u"opencode_rules", MemorySourceKind::Rules, u".config/opencode/AGENTS.md", u"OpenCode 全局规则",
     u"OpenCode Global Rules", u"OpenCode 全局配置规则", u"OpenCode global configuration rules"},
    {u"shared_rules", MemorySourceKind::Rules, u".agents/AGENTS.md", u"共享 AGENTS.md", u"Shared AGENTS.md",
     u"多 Agent 共用的行为约定", u"Shared guidelines across multiple Agents"},
    {u"claude_projects", MemorySourceKind::Conversations, u".claude/projects", u"Claude Code 项目 Memory 与会话",
     u"Claude Code Project Memory & Sessions", u"各项目 memory/*.md 与近期真实对话",
     u"Project memory/*.md & recent conversations"},
    {u"codex_sessions", MemorySourceKind::Conversations, u".codex/sessions", u"Codex 历史会话",
     u"Codex Past Sessions", u"历史任务决策、纠正记录与偏好", u"Past task decisions, corrections & preferences"},
    {u"antigravity_history", MemorySourceKind::Conversations, u".gemini/antigravity/conversation_summaries.db",
     u"Antigravity 历史对话索引与产物", u"Antigravity History & Artifacts", u"近期高频对话主题、决策与 brain/ 产物",
     u"Recent topics, decisions & brain/ artifacts"},
};

// Both texts must end in a zero character, as literals do, because fromUtf16 gets no length.
QString _tr(const char16_t *zh, const char16_t *en)
{
    return trPair(QString::fromUtf16(zh), QString::fromUtf16(en));
}

// The library is reached through MCP tools, so the place of the path holds a hint with tool names
// and the existence flag is simply true, with no look at the disk.
DetectedMemorySource _libraryEntry()
{
    return {u"tessaline_library"_s,
            trPair(u"Tessaline 现有笔记与空间"_s, u"Tessaline Notes & Spaces"_s),
            u"MCP: list_projects / search_notes"_s,
            MemorySourceKind::Tessaline,
            true,
            trPair(u"已有的长文、随手记与空间主文档"_s, u"Existing Articles, Shining, and Space main documents"_s)};
}

// Marks paths, slugs and calls as Markdown code. The text goes in as it is, so a backquote inside
// it would end the mark early.
QString _backquoted(const QString &text)
{
    return u'`' + text + u'`';
}

// Copies the matching entries in their given order; an empty result tells _sourceLines to leave
// out that group's heading.
QList<DetectedMemorySource> _ofKind(const QList<DetectedMemorySource> &sources, MemorySourceKind kind)
{
    QList<DetectedMemorySource> group;
    for (const DetectedMemorySource &source : sources) {
        if (source.kind == kind)
            group.append(source);
    }
    return group;
}

QString _sourceLine(const DetectedMemorySource &source)
{
    QString line = u"- "_s + source.label + trPair(u"："_s, u": "_s) + _backquoted(source.display());
    // This source has its summaries in a database and its artifacts in a folder beside it, but
    // only the database is in the table, so the folder is named here.
    if (source.id == u"antigravity_history")
        line += trPair(u"（只读查摘要）与 "_s, u" (read-only summaries) & "_s) +
                _backquoted(u"~/.gemini/antigravity/brain/"_s);
    return line;
}

QStringList _sourceLines(const QList<DetectedMemorySource> &selected)
{
    // Without a selection, one line sends the agent to the existing notes and an interview, so the
    // section never stands empty under its heading.
    if (selected.isEmpty())
        return {trPair(u"- （本次未勾选外部目录，请直接先通过 Tessaline MCP 读取已有笔记，再通过访谈完成初始化）"_s,
                       u"- (No external directories selected — please read my existing notes via Tessaline MCP "
                       "first, then interview me to complete bootstrapping)"_s)};
    QStringList lines;
    const QList<DetectedMemorySource> rules = _ofKind(selected, MemorySourceKind::Rules);
    if (!rules.isEmpty()) {
        // The empty string becomes a blank line once the lines are joined, setting each group
        // apart from what precedes it. The numbers belong to the kinds: with only conversations
        // selected, the sole heading is still "### 2.".
        lines << QString() << trPair(u"### 1. 各家 Agent 规则与 Memory"_s, u"### 1. Agent Rules & Memory"_s);
        for (const DetectedMemorySource &source : rules)
            lines << _sourceLine(source);
    }
    const QList<DetectedMemorySource> conversations = _ofKind(selected, MemorySourceKind::Conversations);
    if (!conversations.isEmpty()) {
        lines << QString()
              << trPair(u"### 2. 历史对话与产物（重点抽样近期高频/代表性对话，不必逐字穷举）"_s,
                        u"### 2. Past Conversations & Artifacts (sample recent representative threads; no need to "
                        "exhaustively read everything)"_s);
        for (const DetectedMemorySource &source : conversations)
            lines << _sourceLine(source);
    }
    // The library's own entry only switches this block on; its label and path are not printed,
    // since the fixed text already names the tools to call.
    if (!_ofKind(selected, MemorySourceKind::Tessaline).isEmpty())
        lines << QString() << trPair(u"### 3. Tessaline 现有笔记库"_s, u"### 3. Existing Tessaline Library"_s)
              << trPair(u"- 通过 Tessaline MCP 调用 `list_projects`、`search_notes` 浏览代表性笔记"_s,
                        u"- Use Tessaline MCP (`list_projects`, `search_notes`) to browse representative notes"_s);
    return lines;
}

// Without a focus the goal is general; with one, the sentence names the scene and its slug but
// still invites others. The Chinese text uses the scene's name, the English one its displayName().
QString _openingLine(const std::optional<MemoryScene> &focus)
{
    if (!focus)
        return trPair(u"请帮我完成 Tessaline 个人记忆模块的冷启动初始化，目标是让所有 AI Agent "
                      "都能高度贴近我本人的真实上下文知识、判断标准与表达口味。"_s,
                      u"Please help me bootstrap my Tessaline Personal Memory so that all AI Agents can closely "
                      "align with my real context, knowledge, judgment criteria, and communication taste."_s);
    const QString slug = _backquoted(focus->slug);
    return trPair(u"请帮我初始化 Tessaline 的个人记忆，本次重点聚焦「"_s + focus->name + u"」（slug: "_s + slug +
                      u"）场景，同时也欢迎顺手补充其他明显相关的场景。"_s,
                  u"Please help me bootstrap my Tessaline Personal Memory, focusing on the \""_s +
                      focus->displayName() + u"\" (slug: "_s + slug +
                      u") scene, and feel free to add other clearly relevant scenes as well."_s);
}

// Gives the agent the slugs next to the names. Scenes shown as Work and Study with slugs "work"
// and "study" read "Existing memory scenes: Work(`work`), Study(`study`).".
QString _sceneLine(const QList<MemoryScene> &scenes)
{
    QStringList names;
    for (const MemoryScene &scene : scenes)
        names << scene.displayName() + u'(' + _backquoted(scene.slug) + u')';
    return trPair(u"当前已有记忆场景："_s + names.join(u"、"_s) + u"。"_s,
                  u"Existing memory scenes: "_s + names.join(u", "_s) + u"."_s);
}

} // namespace

namespace MemoryBootstrap {

QCoro::Task<QList<DetectedMemorySource>> scanLocalSources()
{
    QList<DetectedMemorySource> sources;
    const QString home = homeFolder();
    // Without HOME the table is skipped, because an empty QDir path means the current directory
    // and would test unrelated files there.
    if (!home.isEmpty()) {
        const QDir dir(home);
        for (const KnownSource &known : knownSources) {
            const QString path = dir.filePath(QString::fromUtf16(known.relativePath));
            // Sources that are not on the disk are added too, with the flag false, so the list has
            // the same length and order on each scan with HOME set. The values are matched to the
            // fields by position, as in _libraryEntry.
            sources.append({QString::fromUtf16(known.id), _tr(known.labelZh, known.labelEn), path, known.kind,
                            !path.isEmpty() && QFileInfo::exists(path), _tr(known.detailZh, known.detailEn)});
        }
    }
    sources.append(_libraryEntry());
    co_return sources;
}

// The order of the parts is fixed: opening, sources, extra notes, writing rules, closing
// questions. The selection is used as given, so entries whose existence flag is false are printed
// like the others.
QString buildPrompt(const QList<MemoryScene> &scenes, const QString &extraNotes,
                    const std::optional<MemoryScene> &focusScene, const QList<DetectedMemorySource> &selected)
{
    QStringList lines;
    lines << _openingLine(focusScene) << QString()
          << trPair(u"## 一、请优先挖掘以下我已授权的本机资产（只读，不要修改原文件）"_s,
                    u"## 1. Authorized Local Sources (Read-only — do not modify source files)"_s);
    // Appends each line of the returned list, not the list as one element.
    lines << _sourceLines(selected);
    // Notes made only of white space count as none and get no heading; line breaks inside real
    // notes are kept.
    const QString notes = extraNotes.trimmed();
    if (!notes.isEmpty())
        lines << QString() << trPair(u"### 补充指定的资料/要求"_s, u"### Additional Materials / Instructions"_s)
              << notes;
    // The tool, kind and field names in backquotes are instructions to the agent, so they have to
    // match what the MCP server accepts and stay the same in both languages.
    lines << QString()
          << trPair(u"## 二、提炼与写入规范（通过 Tessaline MCP 操作）"_s,
                    u"## 2. Extraction & Writing Guidelines (via Tessaline MCP)"_s)
          << _sceneLine(scenes) << QString()
          << trPair(u"1. **先盘点并识别场景**：调用 `list_memory_scenes`。如果从我的历史对话中发现我重度投入的特定领域"
                    "（例如「开发」「营销」「科研」等）尚未建场景，先调用 `create_memory_scene` 建好场景并写上 2–3 句定位。"_s,
                    u"1. **Audit & identify scenes**: Call `list_memory_scenes`. If my history reveals heavily "
                    "invested domains (e.g., Engineering, Marketing, Research) that lack a scene, call "
                    "`create_memory_scene` with a 2–3 sentence summary first."_s)
          << trPair(u"2. **按三类高密度卡片提炼，调用 `propose_memory_item` 批量写入「待确认」区**："_s,
                    u"2. **Extract high-density cards across 3 kinds and batch-submit via `propose_memory_item` "
                    "into Pending review**:"_s)
          << trPair(u"   - `knowledge`（认知与背景）：我已经懂什么、长期观点、当前关注重点、核心背景；"_s,
                    u"   - `knowledge` (Knowledge & Context): what I already know, long-term views, current focus "
                    "areas, and key background;"_s)
          << trPair(u"   - `principle`（标准与方法）：我在该场景下的判断尺子、流程偏好、反复纠正过 Agent 的忌讳；"_s,
                    u"   - `principle` (Principles & Methods): my judgment criteria, workflow preferences, and "
                    "recurring corrections given to Agents;"_s)
          << trPair(u"   - `example`（典型示例，Few-shot）：**非常关键**——直接从我的历史对话、规则或满意输出里挑出 2–4 "
                    "个真实样本片段，并在 `rationale` 里写一句「为什么好（告诉未来 Agent 学它的哪一点）」。"_s,
                    u"   - `example` (Few-shot Examples): **crucial** — pick 2–4 real excerpts from my past "
                    "conversations, rules, or approved outputs, and explain in `rationale` why it works (what "
                    "future Agents should emulate)."_s)
          << trPair(u"3. **保持高信噪比**：不要搬运流水账或一次性任务细节；每条都附上 `source_agent` 以便我追溯。"_s,
                    u"3. **Keep signal-to-noise high**: skip transient logs or one-off task details; include "
                    "`source_agent` on every item for traceability."_s)
          << QString()
          << trPair(u"## 三、最后一步：少量补漏追问 + MBTI 性格反推"_s,
                    u"## 3. Final Step: Targeted Follow-ups + MBTI Persona Inference"_s)
          << trPair(u"完成上述提炼并写入待确认区后，请不要做冗长问卷，只向我汇报："_s,
                    u"After submitting the extracted items for review, skip lengthy questionnaires and only report:"_s)
          << trPair(u"1. 你一共提炼了哪些场景、多少条待确认记忆（我可以直接去 Tessaline 界面里一键采纳/忽略）；"_s,
                    u"1. Which scenes and how many pending memory items you proposed (I can approve or dismiss "
                    "them directly in Tessaline);"_s);
    // Built once and put into both language versions, so the call the agent is to make cannot
    // differ between them. "XXXX" is left for the agent to fill in after the user confirms.
    const QString call = _backquoted(u"update_memory_scene(scene=\"profile\", mbti=\"XXXX\")"_s);
    lines << trPair(u"2. **MBTI 性格倾向反推**：结合我在历史对话中的提问方式、决策偏好和沟通风格，反推你认为我最接近哪种 "
                    "MBTI 类型（给出简短依据），问我是否准确；我确认后你再调用 "_s +
                        call + u" 写进「个人底色」；"_s,
                    u"2. **MBTI Persona inference**: based on my questioning style, decision-making, and "
                    "communication in past chats, infer my closest MBTI type (with brief evidence) and ask if it "
                    "fits; once confirmed, call "_s +
                        call + u";"_s)
          << trPair(u"3. **2–4 个精准补漏问题**：只问那些从已有资料里确实看不出来、或存在矛盾的关键空白点。"_s,
                    u"3. **2–4 targeted follow-up questions**: ask only about genuinely missing or conflicting gaps "
                    "that could not be inferred from existing sources."_s);
    // Each element ends up on its own line and an empty one as a blank line: "a", "", "b" gives
    // "a\n\nb\n".
    return lines.join(u'\n') + u'\n';
}

} // namespace MemoryBootstrap
