#pragma once

#include "app/data/memory/memory_item.h"
#include "app/ui/memory/hoverable_region.h"

#include <QPoint>
#include <functional>

class QAbstractButton;
class QLabel;

// What a card entry tells its page.
struct MemoryCardEntryHooks {
    std::function<void()> onEdit;                   // a click on the entry
    std::function<void(QPoint globalPos)> onMenu;   // the menu button, where to open
    std::function<void()> onOpenSourceNote;         // the source note link
};

// One active card in its kind section. Knowledge and principle cards show
// the title row (pin, title, menu), the content and the rationale as a
// "Note:"; example cards show the rationale as "Why it works:" before the
// content, which stands as a quoted sample. The footer names the agent that
// proposed the card and links its source note. Every text is shown as plain
// text: cards come from agents as well as from the user.
class MemoryCardEntry : public HoverableRegion {
    Q_OBJECT
public:
    MemoryCardEntry(const MemoryItem &card, MemoryCardEntryHooks hooks, QWidget *parent = nullptr);

    const MemoryItem &card() const { return m_card; }

    // Parts as shown (tests); the optional ones are null when absent.
    QLabel *titleLabel() const { return m_title; }
    QLabel *pinMark() const { return m_pin; }
    QAbstractButton *menuButton() const { return m_menu; }
    QWidget *footer() const { return m_footer; }
    QAbstractButton *sourceNoteLink() const { return m_sourceLink; }

private:
    MemoryItem m_card;
    QLabel *m_title = nullptr;
    QLabel *m_pin = nullptr;
    QAbstractButton *m_menu = nullptr;
    QWidget *m_footer = nullptr;
    QAbstractButton *m_sourceLink = nullptr;
};
