/*
 * Compares the Markdown that MemoryContextRenderer produces, the index of scenes and the page of
 * one scene, with complete expected texts in Chinese and English. Fixture functions build the
 * scenes and cards in memory, and a ShownLanguage object sets the language before rendering.
 * Because whole strings are compared, blank lines and the final line break are part of what is
 * checked. Tests pick scenes from library() by position, so its order matters.
 */
#include "app/data/memory/memory_context_renderer.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 2025-03-07 09:05 local time, whatever the machine's zone.
qint64 morningOfMarch7()
{
    // The front matter prints 2025-03-07T09:05:00.000 without a zone. Local time is turned into
    // milliseconds here and back by the renderer, so the two shifts cancel out.
    return QDateTime(QDate(2025, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();
}

MemoryScene makeScene(const QString &slug, const QString &name, MemorySceneCategory category, const QString &summary,
                      int activeCount, const QString &mbti = {})
{
    MemoryScene scene;
    scene.uuid = u"uuid-"_s + slug;
    scene.slug = slug;
    scene.name = name;
    scene.category = category;
    scene.summary = summary;
    // Set by hand and not tied to the cards. The index prints "3 items" for the profile scene,
    // although profileCards() holds five active ones.
    scene.activeCount = activeCount;
    scene.mbti = mbti;
    scene.updatedAt = morningOfMarch7();
    return scene;
}

MemoryItem makeItem(MemoryItemKind kind, const QString &title, const QString &content, const QString &rationale,
                    bool pinned = false, MemoryItemStatus status = MemoryItemStatus::Active)
{
    MemoryItem item;
    item.kind = kind;
    item.title = title;
    item.content = content;
    item.rationale = rationale;
    item.pinned = pinned;
    item.status = status;
    return item;
}

// The library of the fixture: two seeded scenes and two of the user's,
// passed in an order that mixes the groups.
QList<MemoryScene> library()
{
    // Positions 0 to 3 are Deep Work, profile, the scene with a blank summary, and reading. Deep
    // Work's summary has outer blanks and two lines: the index joins them into one line, while the
    // scene page quotes each line separately.
    return {
        makeScene(u"deep-work"_s, u"Deep Work"_s, MemorySceneCategory::Custom,
                  u"  Focus blocks first.\nGuard the mornings.  "_s, 2),
        makeScene(u"profile"_s, u"个人底色"_s, MemorySceneCategory::General,
                  u"我的基本背景、长期关注点、沟通偏好与通用工作原则。"_s, 3),
        makeScene(u"scene-1a2b3c"_s, u"杂项"_s, MemorySceneCategory::Custom, u" \n "_s, 0),
        makeScene(u"reading"_s, u"阅读"_s, MemorySceneCategory::General,
                  u"我阅读论文、书籍和文章时的关注重点、笔记框架与消化习惯。"_s, 0),
    };
}

// Cards of every kind and state, in the order the store would list them.
QList<MemoryItem> profileCards()
{
    // Pending, superseded and archived cards sit among the active ones to show that they are
    // skipped. Several fields carry outer blanks that must be trimmed; a blank rationale writes no
    // reason line, and the blank content of "Languages" leaves just its heading. Kinds are mixed,
    // so the page has to group them while keeping this order inside each group.
    return {
        makeItem(MemoryItemKind::Principle, u"Agent idea"_s, u"proposed"_s, {}, false, MemoryItemStatus::Pending),
        makeItem(MemoryItemKind::Knowledge, u"Background"_s, u"  I build note apps.\n"_s,
                 u" Context for every answer "_s, true),
        makeItem(MemoryItemKind::Principle, u"Answer format"_s, u"Conclusion first.\nThen details."_s, u"Saves time"_s,
                 true),
        makeItem(MemoryItemKind::Example, u"Minimal program"_s, u"\nfn main() {}\n"_s, u"  "_s),
        makeItem(MemoryItemKind::Knowledge, u"Old view"_s, u"outdated"_s, {}, false, MemoryItemStatus::Superseded),
        makeItem(MemoryItemKind::Knowledge, u"Languages"_s, u" "_s, {}),
        makeItem(MemoryItemKind::Example, u"Status line"_s, u"Done > perfect"_s, u"Short and clear"_s),
        makeItem(MemoryItemKind::Example, u"Put aside"_s, u"archived"_s, {}, false, MemoryItemStatus::Archived),
    };
}

TEST(MemoryRendererTest, TheIndexOfAnEmptyLibrary)
{
    {
        ShownLanguage zh(false);
        EXPECT_EQ(MemoryContextRenderer::renderIndex({}), u"# Tessaline 记忆场景索引\n"
                                                          "\n"
                                                          "按当前任务匹配并加载 1～2 个相关场景，避免全库盲搜。\n"
                                                          "\n"
                                                          "（暂无记忆场景）\n"_s);
    }
    ShownLanguage en(true);
    EXPECT_EQ(MemoryContextRenderer::renderIndex({}),
              u"# Tessaline Memory Scene Index\n"
              "\n"
              "Match and load 1–2 relevant scenes for the current task instead of scanning the entire library.\n"
              "\n"
              "(No memory scenes yet)\n"_s);
}

// Within each group the scenes keep the order they were passed in: profile before reading, Deep
// Work before the blank one. A scene whose summary is blank after trimming ends at its item count,
// without the dash.
TEST(MemoryRendererTest, TheIndexGroupsGeneralScenesBeforeCustomOnes)
{
    {
        ShownLanguage zh(false);
        EXPECT_EQ(
            MemoryContextRenderer::renderIndex(library()),
            u"# Tessaline 记忆场景索引\n"
            "\n"
            "按当前任务匹配并加载 1～2 个相关场景，避免全库盲搜。\n"
            "\n"
            "## 通用场景\n"
            "- [个人底色](memory/profile.md) (`profile`, 3 条) — 我的基本背景、长期关注点、沟通偏好与通用工作原则。\n"
            "- [阅读](memory/reading.md) (`reading`, 0 条) — 我阅读论文、书籍和文章时的关注重点、笔记框架与消化习惯。\n"
            "\n"
            "## 特定场景\n"
            "- [Deep Work](memory/deep-work.md) (`deep-work`, 2 条) — Focus blocks first. Guard the mornings.\n"
            "- [杂项](memory/scene-1a2b3c.md) (`scene-1a2b3c`, 0 条)\n"
            "\n"_s);
    }
    ShownLanguage en(true);
    // The general scenes show English names and summaries although the fixture stores Chinese
    // ones, while the custom scene keeps its stored Chinese name.
    EXPECT_EQ(MemoryContextRenderer::renderIndex(library()),
              u"# Tessaline Memory Scene Index\n"
              "\n"
              "Match and load 1–2 relevant scenes for the current task instead of scanning the entire library.\n"
              "\n"
              "## General\n"
              "- [Personal Profile](memory/profile.md) (`profile`, 3 items) — My background, long-term focus areas, "
              "communication preferences, and general working principles.\n"
              "- [Reading](memory/reading.md) (`reading`, 0 items) — My focus areas, note-taking framework, and "
              "reading habits for papers, books, and articles.\n"
              "\n"
              "## Specific\n"
              "- [Deep Work](memory/deep-work.md) (`deep-work`, 2 items) — Focus blocks first. Guard the mornings.\n"
              "- [杂项](memory/scene-1a2b3c.md) (`scene-1a2b3c`, 0 items)\n"
              "\n"_s);
}

// A group without scenes loses its heading as well, so no empty section appears.
TEST(MemoryRendererTest, ACustomOnlyIndexHasNoGeneralHeading)
{
    ShownLanguage en(true);
    const QList<MemoryScene> custom = {library()[0]};
    EXPECT_EQ(MemoryContextRenderer::renderIndex(custom),
              u"# Tessaline Memory Scene Index\n"
              "\n"
              "Match and load 1–2 relevant scenes for the current task instead of scanning the entire library.\n"
              "\n"
              "## Specific\n"
              "- [Deep Work](memory/deep-work.md) (`deep-work`, 2 items) — Focus blocks first. Guard the mornings.\n"
              "\n"_s);
}

TEST(MemoryRendererTest, AFullSceneWithFrontMatterInChinese)
{
    ShownLanguage zh(false);
    const MemoryScene profile = library()[1];
    MemoryScene persona = profile;
    // Padded and in lower case on purpose: the page must show the code as INTJ.
    persona.mbti = u" intj "_s;
    // Indentation inside the raw string is part of the expected text, so its lines must stay at
    // the left margin. Knowledge and example cards become headings, while a principle becomes a
    // list item whose content is indented by two spaces.
    EXPECT_EQ(MemoryContextRenderer::renderScene(persona, profileCards(), true), uR"md(---
uuid: uuid-profile
slug: profile
name: "个人底色"
category: general
updated_at: 2025-03-07T09:05:00.000
---

# 记忆场景：个人底色 (`profile`)

- **性格底色（MBTI）**：`INTJ` · 建筑师 — 重第一性原理与长远系统结构，偏好结论先行、逻辑严谨、少寒暄，先给框架再展开细节。
- _提示：MBTI 仅作沟通与思考风格的底色参考，若与下方具体卡片或历史习惯冲突，一律以真实记录为准。_

> 我的基本背景、长期关注点、沟通偏好与通用工作原则。

## 认知与背景

### [核心] Background
I build note apps.
_说明：Context for every answer_

### Languages

## 标准与方法

- **[核心] Answer format**
  Conclusion first.
  Then details.
  _原因：Saves time_

## 典型示例

### Minimal program
```
fn main() {}
```

### Status line
**为什么好**：Short and clear

```
Done > perfect
```
)md"_s);
}

// The front matter keeps the name as stored, whatever the language, while the heading and the
// quoted summary are shown in English.
TEST(MemoryRendererTest, AFullSceneInEnglishKeepsTheStoredNameInTheFrontMatter)
{
    ShownLanguage en(true);
    MemoryScene persona = library()[1];
    persona.mbti = u"esfp"_s;
    EXPECT_EQ(MemoryContextRenderer::renderScene(persona, profileCards(), true), uR"md(---
uuid: uuid-profile
slug: profile
name: "个人底色"
category: general
updated_at: 2025-03-07T09:05:00.000
---

# Memory Scene: Personal Profile (`profile`)

- **Persona (MBTI)**: `ESFP` · Entertainer — Values vividness, immediate appeal, and engaging delivery; prefers rhythmic, visual, and easy-to-read expression.
- _Note: MBTI is only a baseline hint for communication and thinking style; if it conflicts with specific cards or observed habits below, always follow the real records._

> My background, long-term focus areas, communication preferences, and general working principles.

## Knowledge & Context

### [Core] Background
I build note apps.
_Note: Context for every answer_

### Languages

## Principles & Methods

- **[Core] Answer format**
  Conclusion first.
  Then details.
  _Why: Saves time_

## Examples

### Minimal program
```
fn main() {}
```

### Status line
**Why it works**: Short and clear

```
Done > perfect
```
)md"_s);
}

TEST(MemoryRendererTest, ScenesWithoutActiveCards)
{
    // Pinned as well, to show that pinning does not bring a pending card onto the page.
    const QList<MemoryItem> onlyPending = {
        makeItem(MemoryItemKind::Knowledge, u"waiting"_s, u"x"_s, {}, true, MemoryItemStatus::Pending),
    };
    struct Case {
        const char *what;
        bool english;
        MemoryScene scene;
        QString expected;
    };
    // The notice about missing items appears when there is no summary either; Deep Work has one,
    // so its page ends after the quote. The code ABCD matches no profile and writes no persona
    // line, and the notice still appears.
    const std::vector<Case> cases = {
        {"no summary", false, library()[2],
         u"# 记忆场景：杂项 (`scene-1a2b3c`)\n\n（当前场景还没有生效的记忆条目）\n"_s},
        {"no summary, English", true, library()[2],
         u"# Memory Scene: 杂项 (`scene-1a2b3c`)\n\n(No active memory items in this scene yet)\n"_s},
        {"a summary of two lines", true, library()[0],
         u"# Memory Scene: Deep Work (`deep-work`)\n\n> Focus blocks first.\n> Guard the mornings.\n"_s},
        {"an unknown persona code", false, makeScene(u"x"_s, u"X"_s, MemorySceneCategory::Custom, {}, 0, u"ABCD"_s),
         u"# 记忆场景：X (`x`)\n\n（当前场景还没有生效的记忆条目）\n"_s},
    };
    for (const Case &c : cases) {
        ShownLanguage language(c.english);
        // The third argument is left out, and the expected pages begin at the heading, so front
        // matter has to be asked for.
        EXPECT_EQ(MemoryContextRenderer::renderScene(c.scene, onlyPending), c.expected) << c.what;
    }
}

TEST(MemoryRendererTest, FrontMatterNamesAreEscapedOntoOneLine)
{
    // The name holds quotes, a line break and a backslash. Quotes and backslash get a backslash in
    // front, and the break becomes a space, since a raw one would split the name field over two
    // lines.
    MemoryScene scene = makeScene(u"quoted"_s, u"Say \"hi\"\nthen \\go"_s, MemorySceneCategory::Custom, u"s"_s, 0);
    const QString text = MemoryContextRenderer::renderScene(scene, {}, true);
    EXPECT_TRUE(text.startsWith(u"---\nuuid: uuid-quoted\nslug: quoted\nname: \"Say \\\"hi\\\" then \\\\go\"\n"
                                "category: custom\n"_s))
        << text.toStdString();

    struct Case {
        QString input, expected;
    };
    // The result includes the surrounding quotes, so an empty name still gives a pair of them. In
    // the last case the break between two quotes turns into one space.
    const std::vector<Case> cases = {
        {u""_s, u"\"\""_s},
        {u"plain"_s, u"\"plain\""_s},
        {u"a\\b"_s, u"\"a\\\\b\""_s},
        {u"\"\n\""_s, u"\"\\\" \\\"\""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MemoryContextRenderer::yamlEscape(c.input), c.expected);
}

} // namespace
