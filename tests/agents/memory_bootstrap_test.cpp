/*
 * Checks the search for an agent's local files and the prompt built from them, in English and in
 * Chinese. Scanning runs against a temporary home directory, and its list, narrowed to chosen ids,
 * is passed to the prompt builder. Two whole prompts are compared character by character, so any
 * change of wording, blank lines or order has to be made here too; the remaining cases check
 * single passages. The language has to be set before scanning and building, since both yield text
 * in it.
 */
#include "app/agents/memory_bootstrap.h"
#include "tests/agents/temp_home.h"
#include "tests/data/shown_language.h"
#include "tests/support/coro_wait.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The instructions every prompt ends with, from the numbered list on.
QStringList closingLines(bool english)
{
    // The lines carry no line feeds; the callers join them and add the last one.
    if (english)
        return {
            u"1. **Audit & identify scenes**: Call `list_memory_scenes`. If my history reveals heavily invested domains (e.g., Engineering, Marketing, Research) that lack a scene, call `create_memory_scene` with a 2–3 sentence summary first."_s,
            u"2. **Extract high-density cards across 3 kinds and batch-submit via `propose_memory_item` into Pending review**:"_s,
            u"   - `knowledge` (Knowledge & Context): what I already know, long-term views, current focus areas, and key background;"_s,
            u"   - `principle` (Principles & Methods): my judgment criteria, workflow preferences, and recurring corrections given to Agents;"_s,
            u"   - `example` (Few-shot Examples): **crucial** — pick 2–4 real excerpts from my past conversations, rules, or approved outputs, and explain in `rationale` why it works (what future Agents should emulate)."_s,
            u"3. **Keep signal-to-noise high**: skip transient logs or one-off task details; include `source_agent` on every item for traceability."_s,
            u""_s,
            u"## 3. Final Step: Targeted Follow-ups + MBTI Persona Inference"_s,
            u"After submitting the extracted items for review, skip lengthy questionnaires and only report:"_s,
            u"1. Which scenes and how many pending memory items you proposed (I can approve or dismiss them directly in Tessaline);"_s,
            u"2. **MBTI Persona inference**: based on my questioning style, decision-making, and communication in past chats, infer my closest MBTI type (with brief evidence) and ask if it fits; once confirmed, call `update_memory_scene(scene=\"profile\", mbti=\"XXXX\")`;"_s,
            u"3. **2–4 targeted follow-up questions**: ask only about genuinely missing or conflicting gaps that could not be inferred from existing sources."_s,
        };
    return {
        u"1. **先盘点并识别场景**：调用 `list_memory_scenes`。如果从我的历史对话中发现我重度投入的特定领域（例如「开发」「营销」「科研」等）尚未建场景，先调用 `create_memory_scene` 建好场景并写上 2–3 句定位。"_s,
        u"2. **按三类高密度卡片提炼，调用 `propose_memory_item` 批量写入「待确认」区**："_s,
        u"   - `knowledge`（认知与背景）：我已经懂什么、长期观点、当前关注重点、核心背景；"_s,
        u"   - `principle`（标准与方法）：我在该场景下的判断尺子、流程偏好、反复纠正过 Agent 的忌讳；"_s,
        u"   - `example`（典型示例，Few-shot）：**非常关键**——直接从我的历史对话、规则或满意输出里挑出 2–4 个真实样本片段，并在 `rationale` 里写一句「为什么好（告诉未来 Agent 学它的哪一点）」。"_s,
        u"3. **保持高信噪比**：不要搬运流水账或一次性任务细节；每条都附上 `source_agent` 以便我追溯。"_s,
        u""_s,
        u"## 三、最后一步：少量补漏追问 + MBTI 性格反推"_s,
        u"完成上述提炼并写入待确认区后，请不要做冗长问卷，只向我汇报："_s,
        u"1. 你一共提炼了哪些场景、多少条待确认记忆（我可以直接去 Tessaline 界面里一键采纳/忽略）；"_s,
        u"2. **MBTI 性格倾向反推**：结合我在历史对话中的提问方式、决策偏好和沟通风格，反推你认为我最接近哪种 MBTI 类型（给出简短依据），问我是否准确；我确认后你再调用 `update_memory_scene(scene=\"profile\", mbti=\"XXXX\")` 写进「个人底色」；"_s,
        u"3. **2–4 个精准补漏问题**：只问那些从已有资料里确实看不出来、或存在矛盾的关键空白点。"_s,
    };
}

// Fills in only what these tests need. The uuid is made from the slug: "deep-work" gives
// "deep-work-uuid".
MemoryScene scene(const QString &name, const QString &slug)
{
    MemoryScene s;
    s.uuid = slug + u"-uuid"_s;
    s.name = name;
    s.slug = slug;
    return s;
}

// The profile scene must stay first, because the tests take first() as the focus. Its Chinese name
// appears as "Personal Profile" in the English prompt, while "Deep Work" is the same in both
// languages.
const QList<MemoryScene> scenes = {scene(u"个人底色"_s, u"profile"_s), scene(u"Deep Work"_s, u"deep-work"_s)};

// Keeps the order of the scanned list, whatever the order of the ids; an id that was not scanned
// is passed over.
QList<DetectedMemorySource> selectedOf(const QList<DetectedMemorySource> &all, const QStringList &ids)
{
    QList<DetectedMemorySource> selected;
    for (const DetectedMemorySource &source : all) {
        if (ids.contains(source.id))
            selected.append(source);
    }
    return selected;
}

// Sets up a home with some sources present, some absent and one broken link, and expects every
// known source to be listed with its state. Without a usable home only the library remains.
TEST(MemoryBootstrapTest, ScanningTestsPathsAndAlwaysEndsWithTheLibrary)
{
    TempHome home;
    // Creates the parent directories as well. For this source a directory is enough to count as
    // existing.
    QDir().mkpath(home.filePath(u".cursor/rules"_s));
    QDir().mkpath(home.filePath(u".codex/sessions"_s));
    QDir().mkpath(home.filePath(u".claude"_s));
    // Opening for writing creates an empty file, which is enough, since only its existence is
    // tested.
    QFile(home.filePath(u".claude/CLAUDE.md"_s)).open(QIODevice::WriteOnly);
    // The link is there but its target is not, so codex_rules is expected as "no".
    QFile::link(home.filePath(u"nowhere"_s), home.filePath(u".codex/AGENTS.md"_s)); // dangling

    // Set before the scan, because the labels and details checked below are in English.
    ShownLanguage english(true);
    const QList<DetectedMemorySource> sources = TestCoro::wait(MemoryBootstrap::scanLocalSources());
    QStringList rows;
    // One line for each source, as id, kind, existence and shown path, for example
    // "cursor_rules|0|yes|~/.cursor/rules". A mismatch then shows the whole list at once.
    for (const DetectedMemorySource &s : sources)
        rows << s.id + u'|' + QString::number(int(s.kind)) + u'|' + (s.exists ? u"yes"_s : u"no"_s) + u'|' + s.display();
    // Order matters: rule files have kind 0, past conversations kind 1, and the library with kind
    // 2 comes last. Sources that do not exist stay in the list, marked "no".
    EXPECT_EQ(rows, QStringList({
                        u"claude_rules|0|yes|~/.claude/CLAUDE.md"_s,
                        u"codex_rules|0|no|~/.codex/AGENTS.md"_s,
                        u"gemini_rules|0|no|~/.gemini/GEMINI.md"_s,
                        u"cursor_rules|0|yes|~/.cursor/rules"_s,
                        u"opencode_rules|0|no|~/.config/opencode/AGENTS.md"_s,
                        u"shared_rules|0|no|~/.agents/AGENTS.md"_s,
                        u"claude_projects|1|no|~/.claude/projects"_s,
                        u"codex_sessions|1|yes|~/.codex/sessions"_s,
                        u"antigravity_history|1|no|~/.gemini/antigravity/conversation_summaries.db"_s,
                        u"tessaline_library|2|yes|MCP: list_projects / search_notes"_s,
                    }));
    EXPECT_EQ(sources.last().label, u"Tessaline Notes & Spaces"_s);
    EXPECT_EQ(sources.first().detail, u"Global preferences, writing & engineering rules"_s);

    // A home variable that is unset and one that is empty must behave alike: no path can be built,
    // so no file source is offered.
    for (const TempHome::Mode mode : {TempHome::Mode::Unset, TempHome::Mode::Empty}) {
        TempHome none(mode);
        const QList<DetectedMemorySource> only = TestCoro::wait(MemoryBootstrap::scanLocalSources());
        // Fatal, because first() needs an element.
        ASSERT_EQ(only.size(), 1);
        EXPECT_EQ(only.first().id, u"tessaline_library"_s);
    }
}

// Builds the fullest prompt, with all three groups of sources, extra notes and a scene in focus,
// and compares it whole.
TEST(MemoryBootstrapTest, TheEnglishPromptWithEveryGroupNotesAndAFocusScene)
{
    // The test creates no files in this home, so the chosen files need not exist: the prompt names
    // what was selected, not what was found.
    TempHome home;
    ShownLanguage english(true);
    const QList<DetectedMemorySource> all = TestCoro::wait(MemoryBootstrap::scanLocalSources());
    // The ids are out of order on purpose; the prompt must still list rules, conversations and
    // library in that order.
    const QList<DetectedMemorySource> selected =
        selectedOf(all, {u"tessaline_library"_s, u"antigravity_history"_s, u"claude_rules"_s, u"shared_rules"_s});
    // The notes have blanks and a line feed around them. Only the ends are trimmed, so they come
    // out as the two lines "see ~/x.md" and "and y".
    const QString prompt =
        MemoryBootstrap::buildPrompt(scenes, u"  see ~/x.md\nand y  \n"_s, scenes.first(), selected);
    const QStringList expected = QStringList{
        u"Please help me bootstrap my Tessaline Personal Memory, focusing on the \"Personal Profile\" (slug: "
        "`profile`) scene, and feel free to add other clearly relevant scenes as well."_s,
        u""_s,
        u"## 1. Authorized Local Sources (Read-only — do not modify source files)"_s,
        u""_s,
        u"### 1. Agent Rules & Memory"_s,
        u"- Claude Code Global Rules: `~/.claude/CLAUDE.md`"_s,
        u"- Shared AGENTS.md: `~/.agents/AGENTS.md`"_s,
        u""_s,
        u"### 2. Past Conversations & Artifacts (sample recent representative threads; no need to exhaustively "
        "read everything)"_s,
        u"- Antigravity History & Artifacts: `~/.gemini/antigravity/conversation_summaries.db` (read-only "
        "summaries) & `~/.gemini/antigravity/brain/`"_s,
        u""_s,
        u"### 3. Existing Tessaline Library"_s,
        u"- Use Tessaline MCP (`list_projects`, `search_notes`) to browse representative notes"_s,
        u""_s,
        u"### Additional Materials / Instructions"_s,
        u"see ~/x.md"_s,
        u"and y"_s,
        u""_s,
        u"## 2. Extraction & Writing Guidelines (via Tessaline MCP)"_s,
        u"Existing memory scenes: Personal Profile(`profile`), Deep Work(`deep-work`)."_s,
        u""_s,
    } + closingLines(true);
    // Joining puts no line feed after the last line, so the one that ends the prompt is added
    // here.
    EXPECT_EQ(prompt, expected.join(u'\n') + u'\n');
}

// With only the library selected, its heading keeps the number 3 although groups 1 and 2 are
// absent. The numbers belong to the groups and are not counted anew.
TEST(MemoryBootstrapTest, TheChinesePromptKeepsTheNumbersOfMissingGroups)
{
    TempHome home;
    ShownLanguage chinese(false);
    const QList<DetectedMemorySource> all = TestCoro::wait(MemoryBootstrap::scanLocalSources());
    // Notes of nothing but white space count as none, so no section for extra material appears.
    // Without a focus scene the general opening is used.
    const QString prompt =
        MemoryBootstrap::buildPrompt(scenes, u" \n "_s, std::nullopt, selectedOf(all, {u"tessaline_library"_s}));
    const QStringList expected = QStringList{
        u"请帮我完成 Tessaline 个人记忆模块的冷启动初始化，目标是让所有 AI Agent 都能高度贴近我本人的真实上下文知识、判断标准与表达口味。"_s,
        u""_s,
        u"## 一、请优先挖掘以下我已授权的本机资产（只读，不要修改原文件）"_s,
        u""_s,
        u"### 3. Tessaline 现有笔记库"_s,
        u"- 通过 Tessaline MCP 调用 `list_projects`、`search_notes` 浏览代表性笔记"_s,
        u""_s,
        u"## 二、提炼与写入规范（通过 Tessaline MCP 操作）"_s,
        u"当前已有记忆场景：个人底色(`profile`)、Deep Work(`deep-work`)。"_s,
        u""_s,
    } + closingLines(false);
    EXPECT_EQ(prompt, expected.join(u'\n') + u'\n');

    // The opposite case: a scene in focus, but no scenes, notes or sources.
    const QString focused = MemoryBootstrap::buildPrompt({}, {}, scenes.first(), {});
    EXPECT_TRUE(focused.startsWith(u"请帮我初始化 Tessaline 的个人记忆，本次重点聚焦「个人底色」（slug: `profile`）场景，"
                                   "同时也欢迎顺手补充其他明显相关的场景。\n"_s));
    // With no source selected, one line sends the agent to the notes and an interview in place of
    // the groups, and the next section follows after a single blank line.
    EXPECT_TRUE(focused.contains(u"（只读，不要修改原文件）\n- （本次未勾选外部目录，请直接先通过 Tessaline MCP "
                                 "读取已有笔记，再通过访谈完成初始化）\n\n## 二"_s));
    // An empty list of scenes leaves the sentence in place with nothing between the colon and the
    // full stop.
    EXPECT_TRUE(focused.contains(u"\n当前已有记忆场景：。\n"_s));
}

// The same empty input in English. Nothing is scanned, so no temporary home is needed.
TEST(MemoryBootstrapTest, NothingSelectedAndNoScenesInEnglish)
{
    ShownLanguage english(true);
    const QString prompt = MemoryBootstrap::buildPrompt({}, {}, std::nullopt, {});
    EXPECT_TRUE(prompt.contains(u"(Read-only — do not modify source files)\n- (No external directories selected — "
                                "please read my existing notes via Tessaline MCP first, then interview me to "
                                "complete bootstrapping)\n\n## 2."_s));
    EXPECT_TRUE(prompt.contains(u"\nExisting memory scenes: .\n"_s));
    // Group headings start with three signs and section headings with two, so this holds only when
    // no group was written.
    EXPECT_FALSE(prompt.contains(u"###"_s));
}

} // namespace
