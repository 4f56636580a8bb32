/*
 * Builds the texts of the sidebar's memory section from a name or a count. Nothing is kept between
 * calls, so a text already on screen needs a new call after the language changes.
 */
#include "app/ui/memory/memory_scene_messages.h"

#include "app/common/tr.h"
#include "app/ui/theme/l10n.h"

using namespace Qt::StringLiterals;

namespace MemorySceneMessages {

QString sectionLabel(bool collapsed, int sceneCount)
{
    const QString label = L10n::memory();
    // A count of zero or less adds no number, while a collapsed section with 3 scenes reads
    // "Memory (3)".
    if (!collapsed || sceneCount <= 0)
        return label;
    return label + u" ("_s + QString::number(sceneCount) + u")"_s;
}

QString created(const QString &name)
{
    return trPair(u"已创建记忆场景「"_s + name + u"」"_s, u"Created Memory scene \""_s + name + u"\""_s);
}

QString deleted(const QString &name)
{
    return trPair(u"已删除记忆场景「"_s + name + u"」"_s, u"Deleted Memory scene \""_s + name + u"\""_s);
}

QString deleteTitle(const QString &name)
{
    return trPair(u"删除记忆场景「"_s + name + u"」？"_s, u"Delete Memory scene \""_s + name + u"\"?"_s);
}

QString deleteBody()
{
    return trPair(u"该场景下的所有记忆卡片也会一并删除，不会影响你的原始笔记。"_s,
                  u"All memory cards in this scene will also be deleted. Your original notes will not be affected."_s);
}

} // namespace MemorySceneMessages
