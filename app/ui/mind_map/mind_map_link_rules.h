#pragma once

#include "app/data/notes/mind_map.h"
#include "app/data/notes/note.h"
#include "app/data/notes/project.h"

#include <QList>
#include <QString>
#include <optional>

// A document of the map's Space that its outline does not link yet, with
// the branch it is filed under by "Link All": the name of the document's
// own Space when that is another Space (a sub-Space), else none (the inbox).
struct UnlinkedDoc {
    std::optional<QString> branchName;
    Note note;
};

// What the mind-map editor offers for the documents of its Space.
namespace MindMapLinkRules {

// Of spaceDocs (the Space's documents as the store lists them), in that
// order, those that are not the map itself, not mind maps and not linked
// in outline; projects are every Space the editor knows.
QList<UnlinkedDoc> unlinkedDocs(const QList<Note> &spaceDocs, const Note &map, const QString &outline,
                                const std::optional<Project> &mapSpace, const QList<Project> &projects);

// The banner over the map: "有 2 篇空间新文章未挂入导图：《A》、《B》" /
// "2 unlinked Space articles: \"A\", \"B\"", naming the first two and ending
// in " 等"/"…" from three on.
QString bannerText(const QList<UnlinkedDoc> &unlinked);

// One link entry per document, titled "未命名文档"/"Untitled Article" when
// it has no title.
QList<MindMapLinkEntry> linkEntries(const QList<UnlinkedDoc> &unlinked);

// The title an empty outline starts with: the map's title, else its Space's
// name, else "空间总览"/"Space Overview".
QString rootTitle(const QString &mapTitle, const std::optional<Project> &mapSpace);

// "已将 n 篇新文章挂入导图" / "Linked n article(s) to Mind Map".
QString linkedMessage(qsizetype n);

} // namespace MindMapLinkRules
