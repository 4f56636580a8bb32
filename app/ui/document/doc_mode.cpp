/*
 * Builds the view menu's entries afresh on each call, so their texts are those of the language at
 * that moment.
 */
#include "app/ui/document/doc_mode.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

QList<DocModeEntry> docModeEntries(bool isPaper)
{
    using Glyph = EditorIconButton::Glyph;
    // Preview stands first, which makes it the entry DocModeButton::faceEntry() falls back to when
    // the current mode is not in the list.
    QList<DocModeEntry> entries{
        {DocMode::Preview, trPair(u"预览"_s, u"Preview"_s),
         trPair(u"双击可就地编辑"_s, u"Double-click to edit inline"_s), Glyph::Document},
        {DocMode::Split, trPair(u"分栏"_s, u"Split"_s), trPair(u"左写右看"_s, u"Source & preview side by side"_s),
         Glyph::SplitPane},
        {DocMode::Source, trPair(u"源码"_s, u"Source"_s), trPair(u"纯 Markdown 编辑"_s, u"Plain Markdown editor"_s),
         Glyph::Code},
    };
    if (isPaper) {
        entries.append({DocMode::Reader, trPair(u"精读"_s, u"Reader"_s),
                        trPair(u"论文排版与高亮批注"_s, u"Paper layout & annotations"_s), Glyph::Book});
    }
    return entries;
}
