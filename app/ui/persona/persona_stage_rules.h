#pragma once

#include "app/data/memory/mbti.h"
#include "app/data/memory/memory_item.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// The rules of the persona stage that need no screen: which chips float
// around the figure, what a tile click asks for, the stage's two layouts and
// how its tilt follows the pointer.

// What a floating chip does when clicked.
enum class OrbitChipAction {
    EditItem, // edit the chip's card
    PickMbti, // a keyword of the persona: choose another persona
    AddItem,  // "+ 写第一条记忆": a new knowledge card
};

// One floating chip: a card's title, a persona keyword or the add chip.
struct OrbitChipData {
    QString label;
    bool isFilled = false; // a card's or a keyword's chip
    OrbitChipAction action = OrbitChipAction::AddItem;
    std::optional<MemoryItem> item{}; // the card, for EditItem

    friend bool operator==(const OrbitChipData &, const OrbitChipData &) = default;
};

// A card's title on its chip: the first 10 user-perceived characters
// (graphemes) and "…" when longer.
QString orbitChipLabel(const QString &title);

// At most three chips. With active cards: the first three, pinned first and
// then newest first, one chip each. Without: the first two keywords of the
// persona's tagline (in the interface language; none without a profile) and
// the add chip.
QList<OrbitChipData> resolveOrbitChips(const QList<MemoryItem> &activeItems, const MbtiProfile *profile);

// What a click on a kind tile asks of the page.
struct TileClick {
    enum class Action { Filter, AddItem };
    Action action = Action::Filter;
    // Filter: the kind to filter by, none to show every kind. AddItem: the
    // kind of the new card.
    std::optional<MemoryItemKind> kind;

    friend bool operator==(const TileClick &, const TileClick &) = default;
};

// A tile with cards filters by its kind, or clears the filter when it is the
// selected one; a tile without cards asks for a new card of its kind.
TileClick tileClick(MemoryItemKind kind, int count, std::optional<MemoryItemKind> activeFilter);

// The stage's layout at a width: the figure above the panel when narrow,
// beside it from 720 on.
struct PersonaStageLayout {
    static constexpr int wideFrom = 720;

    bool wide = false;
    int minimumHeight = 0; // 348 wide, 540 narrow
    int figureHeight = 0;  // 296 wide, 270 narrow
    int gap = 0;           // 24 wide (between columns), 18 narrow (between rows)

    static PersonaStageLayout forWidth(int width);
};

// The stage's tilt toward the pointer: a target set by the pointer and a
// current value that eases toward it by a fixed fraction each frame. Both
// run from -1 to 1 on each axis.
class PersonaTilt {
public:
    static constexpr double easing = 0.085;

    // The pointer moved to position inside a stage of size; false when the
    // size is empty (nothing changed). Starts hovering.
    bool pointerMoved(QPointF position, QSizeF size);
    // The pointer left: the target goes flat and hovering stops at once.
    void pointerLeft();
    // One frame: the current tilt moves by the easing fraction.
    void tick();

    QPointF target() const { return m_target; }
    QPointF current() const { return m_current; }
    bool hovering() const { return m_hovering; }

private:
    QPointF m_target;
    QPointF m_current;
    bool m_hovering = false;
};
