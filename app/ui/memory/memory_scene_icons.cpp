/*
 * Holds the fixed table of scene icons and answers lookups of glyph and label by key. Both lookups
 * go through _entry(), so glyph and label agree on the same entry even for an unknown key.
 */
#include "app/ui/memory/memory_scene_icons.h"

#include "app/common/tr.h"

// The table is built on the first call and lives until the program ends, so references to it and
// its entries stay valid. Each glyph lies below 0x10000 and therefore fits in one QChar.
const QList<MemorySceneIcon> &memorySceneIcons()
{
    // Code points of the Material Icons font: person_outline, menu_book,
    // edit_note, code, campaign, science, work_outline, lightbulb_outline,
    // auto_awesome.
    static const QList<MemorySceneIcon> icons = {
        {QStringLiteral("person"), QChar(0xe7ff), QStringLiteral("个人"), QStringLiteral("Personal")},
        {QStringLiteral("menu_book"), QChar(0xea19), QStringLiteral("阅读"), QStringLiteral("Reading")},
        {QStringLiteral("edit_note"), QChar(0xe745), QStringLiteral("写作"), QStringLiteral("Writing")},
        {QStringLiteral("code"), QChar(0xe86f), QStringLiteral("开发"), QStringLiteral("Dev")},
        {QStringLiteral("campaign"), QChar(0xef49), QStringLiteral("营销"), QStringLiteral("Marketing")},
        {QStringLiteral("science"), QChar(0xea4b), QStringLiteral("研究"), QStringLiteral("Research")},
        {QStringLiteral("work"), QChar(0xe943), QStringLiteral("业务"), QStringLiteral("Work")},
        {QStringLiteral("lightbulb"), QChar(0xe90f), QStringLiteral("思考"), QStringLiteral("Thinking")},
        {QStringLiteral("auto_awesome"), QChar(MemoryGlyph::sparkles), QStringLiteral("通用"),
         QStringLiteral("General")},
    };
    return icons;
}

namespace {

// The entry of key; the last one, "auto_awesome", stands for every key the
// table does not hold.
const MemorySceneIcon &_entry(const QString &key)
{
    const QList<MemorySceneIcon> &icons = memorySceneIcons();
    for (const MemorySceneIcon &icon : icons) {
        if (icon.key == key)
            return icon;
    }
    // This relies on "auto_awesome" staying last, so a new icon has to be added before it. For
    // example, an empty key matches no entry and ends up here.
    return icons.constLast();
}

} // namespace

QChar memorySceneIconData(const QString &key)
{
    return _entry(key).glyph;
}

QString memorySceneIconLabel(const QString &key)
{
    const MemorySceneIcon &icon = _entry(key);
    return trPair(icon.zhLabel, icon.enLabel);
}

QFont memoryIconFont(int pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    // Keeps Qt from filling a glyph this font lacks with one from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
