/*
 * Each function passes a Chinese and an English wording to trPair, in that order, and returns its
 * choice. Both arguments are QStrings, so the compiler does not notice if they are swapped.
 * Nothing is stored here: a view that keeps a returned string has to ask again after the interface
 * language changes.
 */
#include "app/ui/theme/l10n.h"

#include "app/common/tr.h"

namespace L10n {

// delete is a C++ keyword and cannot name a function, hence the suffix; the same holds for
// exportWord.
QString deleteWord()
{
    return trPair(QStringLiteral("删除"), QStringLiteral("Delete"));
}
QString cancel()
{
    return trPair(QStringLiteral("取消"), QStringLiteral("Cancel"));
}
// Chinese does not mark the plural here, so this and space() share one Chinese wording and differ
// only in English. A call to the wrong one shows up only in the English interface.
QString spaces()
{
    return trPair(QStringLiteral("空间"), QStringLiteral("Spaces"));
}
QString copied()
{
    return trPair(QStringLiteral("已复制"), QStringLiteral("Copied"));
}
QString exportWord()
{
    return trPair(QStringLiteral("导出"), QStringLiteral("Export"));
}
QString close()
{
    return trPair(QStringLiteral("关闭"), QStringLiteral("Close"));
}
QString done()
{
    return trPair(QStringLiteral("完成"), QStringLiteral("Done"));
}
QString save()
{
    return trPair(QStringLiteral("保存"), QStringLiteral("Save"));
}
QString webClipper()
{
    return trPair(QStringLiteral("网页剪藏"), QStringLiteral("Web Clipper"));
}
QString memory()
{
    return trPair(QStringLiteral("记忆"), QStringLiteral("Memory"));
}
QString article()
{
    return trPair(QStringLiteral("文章"), QStringLiteral("Article"));
}
QString shining()
{
    return trPair(QStringLiteral("闪念"), QStringLiteral("Shining"));
}
QString mindMap()
{
    return trPair(QStringLiteral("思维导图"), QStringLiteral("Mind Map"));
}
QString settings()
{
    return trPair(QStringLiteral("设置"), QStringLiteral("Settings"));
}
QString sync()
{
    return trPair(QStringLiteral("同步"), QStringLiteral("Sync"));
}
QString agentRules()
{
    return trPair(QStringLiteral("Agent 规则"), QStringLiteral("Agent Rules"));
}
// The Chinese text equals that of mindMap(); only the English wording tells one from many.
QString mindMaps()
{
    return trPair(QStringLiteral("思维导图"), QStringLiteral("Mind Maps"));
}
QString articles()
{
    return trPair(QStringLiteral("文章"), QStringLiteral("Articles"));
}
QString all()
{
    return trPair(QStringLiteral("全部"), QStringLiteral("All"));
}
QString language()
{
    return trPair(QStringLiteral("语言"), QStringLiteral("Language"));
}
// The wordings are not literal translations: the Chinese says "follow the system", the English
// just names it.
QString langSystem()
{
    return trPair(QStringLiteral("跟随系统"), QStringLiteral("System"));
}
QString trash()
{
    return trPair(QStringLiteral("回收站"), QStringLiteral("Trash"));
}
QString aiSettings()
{
    return trPair(QStringLiteral("AI 设置"), QStringLiteral("AI Settings"));
}
QString edit()
{
    return trPair(QStringLiteral("编辑"), QStringLiteral("Edit"));
}
QString retry()
{
    return trPair(QStringLiteral("重试"), QStringLiteral("Retry"));
}
QString space()
{
    return trPair(QStringLiteral("空间"), QStringLiteral("Space"));
}

} // namespace L10n
