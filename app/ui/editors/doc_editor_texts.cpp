/*
 * Composes a memo from a quote and picks a title for an export; a title that trims to nothing
 * counts as missing.
 */
#include "app/ui/editors/doc_editor_texts.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/markdown/markdown_convert.h"

using namespace Qt::StringLiterals;

namespace DocEditorTexts {

QString excerptMemo(const QString &quote, const QString &comment, const QString &paperTitle)
{
    // The comment is not trimmed, so one made of spaces still gets its paragraph.
    QString text = u"「"_s + quote + u"」"_s;
    if (!comment.isEmpty())
        text += u"\n\n"_s + comment;
    const QString title = trimText(paperTitle);
    if (!title.isEmpty()) {
        text += trPair(u"\n\n—— 摘自《"_s + title + u"》 #论文摘录"_s,
                       u"\n\n— Excerpt from \""_s + title + u"\" #PaperExcerpt"_s);
    }
    return text;
}

QString exportTitle(const QString &markdown, const QString &storedTitle)
{
    const QString title = trimText(markdownTitle(markdown));
    // The stored title is returned as it is, even when empty.
    return title.isEmpty() ? storedTitle : title;
}

} // namespace DocEditorTexts
