#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"
#include "app/ui/memory/memory_scene_page_rules.h"

#include <QList>
#include <QPoint>
#include <functional>
#include <optional>

class QToolButton;
class QVBoxLayout;
class QWidget;

// The pieces of a memory scene's page, each made from what it shows and the
// callbacks it calls. They hold no state: the page makes them again after
// every change. Object names mark the parts for tests.
namespace MemoryScenePageParts {

using CardAction = std::function<void(const MemoryItem &)>;

// A 1 px horizontal rule.
QWidget *rule();
// A small ellipsis button that opens a menu (the scene's, a card's).
QToolButton *moreButton(const QString &toolTip, int glyphSize);
// The kind's label in a small rounded chip; all kinds look alike.
QWidget *kindBadge(MemoryItemKind kind);

struct TopBarHooks {
    std::function<void()> onBootstrap;
    std::function<void()> onPreview;
    std::function<void()> onAdd;
    std::function<void(QPoint globalPos)> onMenu;
};
// Icon, "Memory / <stored name>", Bootstrap, Preview, Add and the scene menu.
QWidget *topBar(const MemoryScene &scene, const TopBarHooks &hooks);

// Every scene but the profile: the display name as the title, the category
// chip, the summary (or the invitation to write one), which edits the scene.
QWidget *documentHeader(const MemoryScene &scene, std::function<void()> onEditScene);

struct PendingHooks {
    CardAction onApprove;
    CardAction onEditApprove;
    CardAction onDismiss;
};
QWidget *pendingSection(const QList<MemoryItem> &cards, const PendingHooks &hooks);

QWidget *filterBar(const QList<MemoryScenePageRules::FilterTab> &tabs, std::optional<MemoryItemKind> filter,
                   std::function<void(std::optional<MemoryItemKind>)> onPick);

// One kind's heading, add link and entries (or its hint when it has none).
QWidget *kindSection(MemoryItemKind kind, const QList<MemoryItem> &cards, bool profile, std::function<void()> onAdd,
                     const std::function<QWidget *(const MemoryItem &)> &entry);

QWidget *emptyOutline(const MemoryScene &scene, bool profile, std::function<void(MemoryItemKind)> onAdd,
                      std::function<void()> onBootstrap);

QWidget *historySection(const QList<MemoryItem> &cards, bool expanded, std::function<void()> onToggle,
                        const CardAction &onRestore);

} // namespace MemoryScenePageParts
