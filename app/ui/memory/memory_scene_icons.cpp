#include "app/ui/memory/memory_scene_icons.h"

#include "app/common/tr.h"

namespace {

const QString _fallbackKey = QStringLiteral("auto_awesome");

} // namespace

const QList<MemorySceneIcon> &memorySceneIcons()
{
    // Code points of the Material Icons font: person_outline, menu_book,
    // edit_note, code, campaign, science, work_outline, lightbulb_outline,
    // auto_awesome.
    static const QList<MemorySceneIcon> icons = {
        {QStringLiteral("person"), QChar(0xe7ff)},   {QStringLiteral("menu_book"), QChar(0xea19)},
        {QStringLiteral("edit_note"), QChar(0xe745)}, {QStringLiteral("code"), QChar(0xe86f)},
        {QStringLiteral("campaign"), QChar(0xef49)},  {QStringLiteral("science"), QChar(0xea4b)},
        {QStringLiteral("work"), QChar(0xe943)},      {QStringLiteral("lightbulb"), QChar(0xe90f)},
        {_fallbackKey, QChar(MemoryGlyph::sparkles)},
    };
    return icons;
}

QChar memorySceneIconData(const QString &key)
{
    for (const MemorySceneIcon &icon : memorySceneIcons()) {
        if (icon.key == key)
            return icon.glyph;
    }
    return QChar(MemoryGlyph::sparkles);
}

QString memorySceneIconLabel(const QString &key)
{
    if (key == QLatin1String("person"))
        return trPair(QStringLiteral("个人"), QStringLiteral("Personal"));
    if (key == QLatin1String("menu_book"))
        return trPair(QStringLiteral("阅读"), QStringLiteral("Reading"));
    if (key == QLatin1String("edit_note"))
        return trPair(QStringLiteral("写作"), QStringLiteral("Writing"));
    if (key == QLatin1String("code"))
        return trPair(QStringLiteral("开发"), QStringLiteral("Dev"));
    if (key == QLatin1String("campaign"))
        return trPair(QStringLiteral("营销"), QStringLiteral("Marketing"));
    if (key == QLatin1String("science"))
        return trPair(QStringLiteral("研究"), QStringLiteral("Research"));
    if (key == QLatin1String("work"))
        return trPair(QStringLiteral("业务"), QStringLiteral("Work"));
    if (key == QLatin1String("lightbulb"))
        return trPair(QStringLiteral("思考"), QStringLiteral("Thinking"));
    return trPair(QStringLiteral("通用"), QStringLiteral("General"));
}

QFont memoryIconFont(int pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
