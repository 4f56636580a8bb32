/*
 * Builds a scene from a database row and chooses the texts under which it is shown. The stored
 * texts stay as they are; for an English interface the seeded Chinese names and summaries are
 * looked up in small tables at the moment of display. Reading fails only on the required integer
 * columns, while the card counts are supplied by the caller.
 */
#include "app/data/memory/memory_scene.h"

#include "app/common/tr.h"
#include "app/data/memory/memory_row.h"
#include "app/data/store/row_values.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The seeded scenes' stored Chinese texts and what an English interface shows.
using Translation = std::pair<QString, QString>;

// Compares the whole text exactly and returns it unchanged when no entry matches, so a seeded text
// that the user has edited is shown as written.
QString _inEnglish(const QString &stored, std::initializer_list<Translation> table)
{
    for (const Translation &entry : table) {
        if (entry.first == stored)
            return entry.second;
    }
    return stored;
}

} // namespace

QString memorySceneCategoryName(MemorySceneCategory category)
{
    return category == MemorySceneCategory::General ? u"general"_s : u"custom"_s;
}

MemorySceneCategory memorySceneCategoryFromName(const QString &name)
{
    // Anything but the exact text "general" is custom, including a different capitalization.
    return name == u"general"_s ? MemorySceneCategory::General : MemorySceneCategory::Custom;
}

QString memorySceneCategoryLabel(MemorySceneCategory category)
{
    if (category == MemorySceneCategory::General)
        return trPair(u"通用场景"_s, u"General"_s);
    return trPair(u"特定场景"_s, u"Specific"_s);
}

QString MemoryScene::displayName() const
{
    // The match is by text alone, not by category: a scene of the user's own named "阅读" is also
    // shown as "Reading" in English.
    if (!isEnglishShown())
        return name;
    return _inEnglish(name, {
                                {u"个人底色"_s, u"Personal Profile"_s},
                                {u"阅读"_s, u"Reading"_s},
                                {u"写作"_s, u"Writing"_s},
                                {u"通用 · 阅读"_s, u"General · Reading"_s},
                                {u"通用 · 写作"_s, u"General · Writing"_s},
                            });
}

QString MemoryScene::displaySummary() const
{
    if (!isEnglishShown())
        return summary;
    // The entries must equal the seeded summaries to the character; a changed full stop would
    // leave the Chinese text on an English screen.
    return _inEnglish(
        summary,
        {
            {u"我的基本背景、长期关注点、沟通偏好与通用工作原则。"_s,
             u"My background, long-term focus areas, communication preferences, and general working principles."_s},
            {u"我阅读论文、书籍和文章时的关注重点、笔记框架与消化习惯。"_s,
             u"My focus areas, note-taking framework, and reading habits for papers, books, and articles."_s},
            {u"我的表达风格、受众视角、行文结构偏好与典型范文样本。"_s,
             u"My writing voice, audience perspective, structural preferences, and representative writing samples."_s},
        });
}

Result<MemoryScene> MemoryScene::fromRow(const QVariantMap &row, int activeCount, int pendingCount)
{
    // Must run before the row is read, because updated_at is dereferenced below without a test of
    // its own.
    if (Result<void> check = MemoryRow::checkRequired(row, u"记忆场景"_s, u"memory scene"_s); !check)
        return check.error();
    MemoryScene scene;
    scene.uuid = RowValues::text(row, u"uuid"_s);
    scene.name = RowValues::text(row, u"name"_s);
    scene.slug = RowValues::text(row, u"slug"_s);
    scene.category = memorySceneCategoryFromName(RowValues::text(row, u"category"_s));
    scene.icon = RowValues::textOr(row, u"icon"_s, u"auto_awesome"_s);
    scene.summary = RowValues::text(row, u"summary"_s);
    scene.mbti = RowValues::text(row, u"mbti"_s);
    scene.updatedAt = *RowValues::integer(row.value(u"updated_at"_s));
    // The row holds no counts. A caller that passes none gets a scene with zeros, whatever cards
    // it has.
    scene.activeCount = activeCount;
    scene.pendingCount = pendingCount;
    return scene;
}
