/*
 * Decides which documents of a Space a mind map still lacks and words the offer to link them.
 * unlinkedDocs picks the documents and notes a branch for those from another Space; bannerText and
 * linkEntries both read its result, one for display and one as input for the outline. The
 * functions hold no state, so a changed outline or document list needs a fresh call.
 */
#include "app/ui/mind_map/mind_map_link_rules.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

namespace MindMapLinkRules {

QList<UnlinkedDoc> unlinkedDocs(const QList<Note> &spaceDocs, const Note &map, const QString &outline,
                                const std::optional<Project> &mapSpace, const QList<Project> &projects)
{
    QList<UnlinkedDoc> unlinked;
    if (!mapSpace)
        return unlinked;
    // Put into a set because it is asked once per document.
    const QStringList linkedList = extractMindMapNoteUuids(outline);
    const QSet<QString> linked(linkedList.cbegin(), linkedList.cend());
    for (const Note &note : spaceDocs) {
        if (note.uuid == map.uuid || note.kind == NoteKind::Mindmap || linked.contains(note.uuid))
            continue;
        UnlinkedDoc doc{std::nullopt, note};
        // A document of the map's own Space, or of none, gets no branch. The same holds when its
        // Space is not among projects, since no name is found.
        if (!note.projectUuid.isEmpty() && note.projectUuid != mapSpace->uuid) {
            for (const Project &project : projects) {
                if (project.uuid == note.projectUuid)
                    doc.branchName = project.name;
            }
        }
        unlinked.append(doc);
    }
    return unlinked;
}

QString bannerText(const QList<UnlinkedDoc> &unlinked)
{
    const qsizetype n = unlinked.size();
    QStringList names;
    // The template argument is spelled out because the literal 2 is an int and would not match
    // qsizetype.
    for (qsizetype i = 0; i < std::min<qsizetype>(n, 2); ++i) {
        const QString title = unlinked.at(i).note.title;
        const QString shown = title.isEmpty() ? trPair(u"未命名"_s, u"Untitled"_s) : title;
        names << trPair(u"《"_s + shown + u"》"_s, u"\""_s + shown + u"\""_s);
    }
    const QString count = QString::number(n);
    const bool more = n >= 3;
    // With three documents A, B and C the English text is: 3 unlinked Space articles: "A", "B"….
    // An empty list still gives a text, with the count 0 and no names.
    return trPair(u"有 "_s + count + u" 篇空间新文章未挂入导图："_s + names.join(u"、"_s) + (more ? u" 等"_s : QString()),
                  count + u" unlinked Space "_s + (n == 1 ? u"article"_s : u"articles"_s) + u": "_s +
                      names.join(u", "_s) + (more ? u"…"_s : QString()));
}

QList<MindMapLinkEntry> linkEntries(const QList<UnlinkedDoc> &unlinked)
{
    QList<MindMapLinkEntry> entries;
    for (const UnlinkedDoc &doc : unlinked) {
        // This title goes into the link entry, so its fallback is worded apart from the banner's
        // shorter one.
        const QString title =
            doc.note.title.isEmpty() ? trPair(u"未命名文档"_s, u"Untitled Article"_s) : doc.note.title;
        entries.append({doc.note.uuid, title, doc.branchName});
    }
    return entries;
}

QString rootTitle(const QString &mapTitle, const std::optional<Project> &mapSpace)
{
    if (!mapTitle.isEmpty())
        return mapTitle;
    if (mapSpace && !mapSpace->name.isEmpty())
        return mapSpace->name;
    return trPair(u"空间总览"_s, u"Space Overview"_s);
}

QString linkedMessage(qsizetype n)
{
    const QString count = QString::number(n);
    return trPair(u"已将 "_s + count + u" 篇新文章挂入导图"_s,
                  n == 1 ? u"Linked 1 article to Mind Map"_s : u"Linked "_s + count + u" articles to Mind Map"_s);
}

} // namespace MindMapLinkRules
