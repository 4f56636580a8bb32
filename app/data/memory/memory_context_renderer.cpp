/*
 * Builds Markdown by appending whole lines to one string that the helpers share by reference. The
 * index turns scenes into link lines, grouped by category; a scene text puts optional frontmatter,
 * heading, persona and summary first and then goes through the cards once for each kind. The
 * blocks below a scene's heading start with their own blank line, so a block that is left out
 * leaves no gap behind. Text that is blank after trimming counts as absent throughout.
 */
#include "app/data/memory/memory_context_renderer.h"

#include "app/common/control_free_text.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/store/ids.h"
#include "app/data/memory/mbti.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

const QString newline = u"\n"_s;

bool _isBlank(const QString &text)
{
    return trimText(text).isEmpty();
}

// A line: its text and a line feed.
void _line(QString &out, const QString &text)
{
    out += text;
    out += newline;
}

void _blankLine(QString &out)
{
    out += newline;
}

QString _sceneIndexLine(const MemoryScene &scene)
{
    // A scene shown as "Reading" with slug "reading" and 3 active cards gives "-
    // [Reading](memory/reading.md) (`reading`, 3 items)" in English.
    QString line = u"- ["_s + scene.displayName() + u"](memory/"_s + scene.slug + u".md) (`"_s + scene.slug + u"`, "_s +
                   QString::number(scene.activeCount) + trPair(u" 条)"_s, u" items)"_s);
    // The summary has to stay inside its list entry, so line feeds within it become blanks. The
    // replacement works in place, hence the copy of the const text.
    const QString summary = trimText(scene.displaySummary());
    if (!summary.isEmpty())
        line += u" — "_s + QString(summary).replace(newline, u" "_s);
    return line;
}

void _indexGroup(QString &out, const QList<MemoryScene> &scenes, MemorySceneCategory category)
{
    // The lines are gathered before anything is written, so that a category without scenes leaves
    // neither a heading nor a blank line.
    QStringList lines;
    for (const MemoryScene &scene : scenes) {
        if (scene.category == category)
            lines.append(_sceneIndexLine(scene));
    }
    if (lines.isEmpty())
        return;
    _line(out, u"## "_s + memorySceneCategoryLabel(category));
    for (const QString &line : lines)
        _line(out, line);
    _blankLine(out);
}

void _frontmatter(QString &out, const MemoryScene &scene)
{
    // The milliseconds are shown in local time and the pattern writes no offset, so the same
    // instant reads differently on machines in different time zones. The quotes around T make it a
    // literal letter.
    const QString updatedAt = QDateTime::fromMSecsSinceEpoch(scene.updatedAt).toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    _line(out, u"---"_s);
    // A peer's uuid or slug may hold a line break that would start a key of
    // its own: the uuid is written only when well-formed, a slug holding
    // control or bidi characters as a quoted scalar without them.
    if (isWellFormedUuid(scene.uuid))
        _line(out, u"uuid: "_s + scene.uuid);
    // A slug counts as plain when cleaning changes nothing in it; ordinary slugs thus stay
    // unquoted.
    const bool plainSlug = controlFreeText(scene.slug, u' ') == scene.slug;
    _line(out, u"slug: "_s + (plainSlug ? scene.slug : MemoryContextRenderer::yamlEscape(scene.slug)));
    // Quoted in all cases, because a free name may hold a colon or another sign that YAML reads as
    // syntax. The stored name keeps this block independent of the interface language.
    _line(out, u"name: "_s + MemoryContextRenderer::yamlEscape(scene.name));
    _line(out, u"category: "_s + memorySceneCategoryName(scene.category));
    _line(out, u"updated_at: "_s + updatedAt);
    _line(out, u"---"_s);
    _blankLine(out);
}

void _persona(QString &out, const MbtiProfile &profile)
{
    _blankLine(out);
    _line(out, trPair(u"- **性格底色（MBTI）**：`"_s, u"- **Persona (MBTI)**: `"_s) + profile.code + u"` · "_s +
                   profile.title() + u" — "_s + profile.agentHint());
    _line(
        out,
        trPair(
            u"- _提示：MBTI 仅作沟通与思考风格的底色参考，若与下方具体卡片或历史习惯冲突，一律以真实记录为准。_"_s,
            u"- _Note: MBTI is only a baseline hint for communication and thinking style; if it conflicts with specific cards or observed habits below, always follow the real records._"_s));
}

// The mark carries its own trailing blank, so the card functions can join it to the title without
// testing whether the card is pinned.
QString _prefix(const MemoryItem &item)
{
    return item.pinned ? trPair(u"[核心] "_s, u"[Core] "_s) : QString();
}

// A card with blank content and rationale shrinks to its heading.
void _knowledgeCard(QString &out, const MemoryItem &item)
{
    _blankLine(out);
    _line(out, u"### "_s + _prefix(item) + item.title);
    if (!_isBlank(item.content))
        _line(out, trimText(item.content));
    if (!_isBlank(item.rationale))
        _line(out, trPair(u"_说明："_s, u"_Note: "_s) + trimText(item.rationale) + u"_"_s);
}

void _principleCard(QString &out, const MemoryItem &item)
{
    _blankLine(out);
    _line(out, u"- **"_s + _prefix(item) + item.title + u"**"_s);
    // Each further line of the content gets the two-blank indent as well, which keeps it inside
    // the list entry: "a" and "b" on two lines come out as "  a" and "  b".
    if (!_isBlank(item.content))
        _line(out, u"  "_s + trimText(item.content).replace(newline, u"\n  "_s));
    if (!_isBlank(item.rationale))
        _line(out, trPair(u"  _原因："_s, u"  _Why: "_s) + trimText(item.rationale) + u"_"_s);
}

// Here the rationale comes before the content, unlike in the other two kinds, so that an agent
// reads why the sample is good before the sample itself.
void _exampleCard(QString &out, const MemoryItem &item)
{
    _blankLine(out);
    _line(out, u"### "_s + _prefix(item) + item.title);
    if (!_isBlank(item.rationale)) {
        _line(out, trPair(u"**为什么好**："_s, u"**Why it works**: "_s) + trimText(item.rationale));
        _blankLine(out);
    }
    if (!_isBlank(item.content)) {
        _line(out, u"```"_s);
        _line(out, trimText(item.content));
        _line(out, u"```"_s);
    }
}

} // namespace

QString MemoryContextRenderer::renderIndex(const QList<MemoryScene> &scenes)
{
    QString out;
    _line(out, trPair(u"# Tessaline 记忆场景索引"_s, u"# Tessaline Memory Scene Index"_s));
    _blankLine(out);
    _line(out,
          trPair(u"按当前任务匹配并加载 1～2 个相关场景，避免全库盲搜。"_s,
                 u"Match and load 1–2 relevant scenes for the current task instead of scanning the entire library."_s));
    _blankLine(out);
    if (scenes.isEmpty()) {
        _line(out, trPair(u"（暂无记忆场景）"_s, u"(No memory scenes yet)"_s));
        return out;
    }
    // The two calls cover both values of the category; a new value needs a call of its own or its
    // scenes would be missing from the index.
    _indexGroup(out, scenes, MemorySceneCategory::General);
    _indexGroup(out, scenes, MemorySceneCategory::Custom);
    return out;
}

QString MemoryContextRenderer::renderScene(const MemoryScene &scene, const QList<MemoryItem> &items,
                                           bool includeFrontmatter)
{
    QString out;
    if (includeFrontmatter)
        _frontmatter(out, scene);
    _line(out,
          trPair(u"# 记忆场景："_s, u"# Memory Scene: "_s) + scene.displayName() + u" (`"_s + scene.slug + u"`)"_s);
    // The lookup gives null for an empty or unknown code, and the persona block is then left out.
    if (const MbtiProfile *profile = mbtiByCode(scene.mbti))
        _persona(out, *profile);

    const QString summary = trimText(scene.displaySummary());
    if (!summary.isEmpty()) {
        _blankLine(out);
        // Every line of the summary needs its own quote mark: "a" and "b" on two lines become ">
        // a" and "> b".
        _line(out, u"> "_s + QString(summary).replace(newline, u"\n> "_s));
    }

    // Pairs a kind with the function that writes its cards; the order of the array below is the
    // order of the sections.
    struct Section {
        MemoryItemKind kind;
        void (*render)(QString &, const MemoryItem &);
    };
    const Section sections[] = {
        {MemoryItemKind::Knowledge, _knowledgeCard},
        {MemoryItemKind::Principle, _principleCard},
        {MemoryItemKind::Example, _exampleCard},
    };
    bool anyActive = false;
    for (const Section &section : sections) {
        bool headed = false;
        for (const MemoryItem &item : items) {
            if (item.status != MemoryItemStatus::Active || item.kind != section.kind)
                continue;
            // The heading waits for the first active card of the kind, so a kind without one
            // leaves no empty section. Going through the list again for each kind keeps the
            // caller's order within a section.
            if (!headed) {
                _blankLine(out);
                _line(out, u"## "_s + memoryItemKindSectionTitle(section.kind));
                headed = true;
            }
            section.render(out, item);
        }
        anyActive = anyActive || headed;
    }

    // The notice stands in only when there is neither a card nor a summary; a persona alone does
    // not suppress it.
    if (!anyActive && summary.isEmpty()) {
        _blankLine(out);
        _line(out, trPair(u"（当前场景还没有生效的记忆条目）"_s, u"(No active memory items in this scene yet)"_s));
    }
    return out;
}

QString MemoryContextRenderer::yamlEscape(const QString &text)
{
    QString escaped = controlFreeText(text, u' ');
    // Backslashes have to be doubled before quotes are escaped. In the reverse order the backslash
    // put before a quote would itself be doubled, and the quote would end the scalar early.
    escaped.replace(u"\\"_s, u"\\\\"_s);
    escaped.replace(u"\""_s, u"\\\""_s);
    return u"\""_s + escaped + u"\""_s;
}
