/*
 * Builds every text in Chinese and English at once and hands both to trPair, which picks the one
 * returned. Texts that name a Space are put together by _quoted from the words before and after
 * the name; deleteBody is fixed text chosen by its flag. Nothing is stored, so a text already
 * returned does not follow a later change of language.
 */
#include "app/ui/spaces/space_messages.h"

#include "app/common/tr.h"

namespace {

// "「name」" in Chinese, the name in straight double quotes in English.
QString _quoted(const QString &zhBefore, const QString &enBefore, const QString &name, const QString &zhAfter = {},
                const QString &enAfter = {})
{
    // The spacing belongs to the callers: the English parts bring their own blanks, the Chinese
    // ones have none. movedToTop("Work") gives 已将「Work」移到顶层 and Moved "Work" to top level.
    return trPair(zhBefore + QStringLiteral("「") + name + QStringLiteral("」") + zhAfter,
                  enBefore + QLatin1Char('"') + name + QLatin1Char('"') + enAfter);
}

} // namespace

namespace SpaceMessages {

QString created(const QString &name)
{
    return _quoted(QStringLiteral("已创建空间"), QStringLiteral("Created Space "), name);
}

QString movedInto(const QString &parentName)
{
    return _quoted(QStringLiteral("已移入"), QStringLiteral("Moved into "), parentName);
}

QString movedToTop(const QString &name)
{
    return _quoted(QStringLiteral("已将"), QStringLiteral("Moved "), name, QStringLiteral("移到顶层"),
                   QStringLiteral(" to top level"));
}

QString noteMovedTo(const QString &name)
{
    return _quoted(QStringLiteral("已移入"), QStringLiteral("Moved to "), name);
}

QString archived(const QString &name)
{
    return _quoted(QStringLiteral("已归档"), QStringLiteral("Archived "), name);
}

QString restored(const QString &name)
{
    return _quoted(QStringLiteral("已恢复"), QStringLiteral("Restored "), name);
}

QString movedToTrash(const QString &name)
{
    // The Chinese verb stands wholly before the name, so its tail is empty; the argument is still
    // needed to reach enAfter.
    return _quoted(QStringLiteral("已移入回收站"), QStringLiteral("Moved "), name, QString(),
                   QStringLiteral(" to Trash"));
}

QString deleteTitle(const QString &name)
{
    return _quoted(QStringLiteral("删除空间"), QStringLiteral("Delete Space "), name, QStringLiteral("？"),
                   QStringLiteral("?"));
}

QString deleteBody(bool hasChildren)
{
    if (hasChildren) {
        return trPair(
            QStringLiteral("空间将移入回收站（30 天内可恢复），它的子空间会自动上提一层，所有笔记都会保留不会丢失。"),
            QStringLiteral("This Space will move to Trash (recoverable for 30 days). Sub-spaces will be "
                           "promoted one level, and all notes will be kept."));
    }
    return trPair(QStringLiteral("空间将移入回收站（30 天内可恢复），空间里的所有笔记都会保留在「全部」中，不会丢失。"),
                  QStringLiteral("This Space will move to Trash (recoverable for 30 days). All notes inside will "
                                 "remain in All."));
}

} // namespace SpaceMessages
