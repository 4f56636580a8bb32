#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"

#include <QList>
#include <QString>
#include <optional>

// The rules of a memory scene's page, apart from its widgets: how the cards
// of the scene fall into groups, which sections show, what they are called
// and when a fresh scene record calls for reading the cards again.
namespace MemoryScenePageRules {

// The cards of one scene split by status, each group in the order loaded
// (the store gives pinned cards first, then the most recently updated).
struct CardGroups {
    QList<MemoryItem> pending;
    QList<MemoryItem> active;
    QList<MemoryItem> knowledge;
    QList<MemoryItem> principle;
    QList<MemoryItem> example;
    // Superseded and archived cards.
    QList<MemoryItem> history;

    const QList<MemoryItem> &ofKind(MemoryItemKind kind) const;
};
CardGroups groupCards(const QList<MemoryItem> &items);

// The three kinds in the order their sections stand.
const QList<MemoryItemKind> &kindOrder();

// The page as it is laid out, top to bottom, below the header.
struct PageSections {
    bool pending = false;
    // The filter bar and the kind sections, or else the empty outline.
    bool filterBar = false;
    QList<MemoryItemKind> kindSections;
    bool emptyOutline = false;
    bool history = false;
};
// A kind section shows when no filter is set and it has cards, or when it is
// the filtered kind (then with its hint while it has none).
PageSections pageSections(const CardGroups &groups, std::optional<MemoryItemKind> filter);

// The scene of the user's own profile, known by its slug alone.
bool isProfile(const MemoryScene &scene);
// The widest the page's column grows.
int columnMaxWidth(bool profile);

QString sectionTitle(MemoryItemKind kind, bool profile);
QString sectionHint(MemoryItemKind kind, bool profile);
QString addLabel(MemoryItemKind kind, bool profile);
// The introduction of the empty outline; other scenes name their stored name.
QString emptyOutlineIntro(const MemoryScene &scene, bool profile);

// The kind a new card starts with: the asked one, else the filter, else
// knowledge.
MemoryItemKind initialKind(std::optional<MemoryItemKind> asked, std::optional<MemoryItemKind> filter);

// "待确认的 Agent 记忆提议 (N)" and "历史演进与已归档 (N)".
QString pendingHeading(int count);
QString historyHeading(int count);
// The filter bar's tabs: none (All) first, then the three kinds.
struct FilterTab {
    std::optional<MemoryItemKind> kind;
    QString label;
    int count = 0;
};
QList<FilterTab> filterTabs(const CardGroups &groups, bool profile);

// A card written by the user rather than proposed by an agent.
bool writtenByUser(const MemoryItem &card);
// Whether an entry carries the footer of its source and source note.
bool hasFooter(const MemoryItem &card);

// The card menu's entries in order; an empty value stands for the divider.
struct MenuEntry {
    QString value;
    QString label;
};
QList<MenuEntry> cardMenu(const MemoryItem &card);

// What a fresh scene record from the home screen asks of a page that shows
// shown: another scene starts over, a changed one reads its cards again.
enum class SceneChange { None, Reload, Switch };
SceneChange sceneChange(const MemoryScene &shown, const MemoryScene &fresh);

// Toasts naming a scene by its stored name.
QString addedToast(const QString &sceneName);
QString approvedToast(const QString &sceneName);

// The number of Unicode code points of text (a character outside the Basic
// Multilingual Plane counts once).
int characterCount(const QString &text);

} // namespace MemoryScenePageRules
