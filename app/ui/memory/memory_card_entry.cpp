/*
 * Builds one memory card as a hoverable, clickable block: a title row with a menu button and
 * perhaps a pin, then the card's text, then a footer if the page rules ask for one. A click on the
 * card runs the edit hook through the base class, while the menu button and the source link take
 * their own clicks. The hover state also drives the opacity of the menu button.
 */
#include "app/ui/memory/memory_card_entry.h"

#include "app/common/tr.h"
#include "app/ui/memory/memory_scene_icons.h"
#include "app/ui/memory/memory_scene_page_parts.h"
#include "app/ui/memory/memory_scene_page_rules.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Without text interaction the label lets mouse presses through to the region, so a click on the
// text counts as a tap on the card.
QLabel *_wrapped(const QString &text, const QColor &ink, double px, const QString &name)
{
    QLabel *label = panelLabel(text, ink, px, name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// The sample of an example card: a faint block with an accent bar.
QWidget *_quotedSample(const QString &text)
{
    auto *block = new QFrame;
    block->setObjectName(u"cardSample"_s);
    QColor fill = Pal::cardAlt();
    fill.setAlphaF(0.6);
    // HexArgb keeps the 0.6 alpha, which the plain colour name would drop, leaving the block
    // opaque. The id selector keeps the bar off the label inside.
    block->setStyleSheet(u"QFrame#cardSample { background: %1; border-radius: 6px;"
                         " border-left: 3px solid %2; }"_s.arg(fill.name(QColor::HexArgb), Pal::accent().name()));
    auto *inner = new QVBoxLayout(block);
    inner->setContentsMargins(12, 8, 10, 8);
    inner->addWidget(_wrapped(text, Pal::text(), 13, u"cardContent"_s));
    return block;
}

} // namespace

MemoryCardEntry::MemoryCardEntry(const MemoryItem &card, MemoryCardEntryHooks hooks, QWidget *parent)
    : HoverableRegion(hooks.onEdit, 8, parent)
    , m_card(card)
{
    setObjectName(u"memoryCardEntry"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 8, 10);
    column->setSpacing(5);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    if (card.pinned) {
        m_pin = new QLabel(QString(QChar(MemoryGlyph::pushPin)));
        m_pin->setObjectName(u"cardPin"_s);
        m_pin->setFont(memoryIconFont(14));
        m_pin->setStyleSheet(u"color: %1;"_s.arg(Pal::accentText().name()));
        top->addWidget(m_pin, 0, Qt::AlignTop);
    }
    m_title = _wrapped(card.title, Pal::textStrong(), 14, u"cardTitle"_s);
    // Appended to the label's own sheet, because setStyleSheet replaces the whole sheet and would
    // lose what panelLabel had set.
    m_title->setStyleSheet(m_title->styleSheet() + u" font-weight: 700;"_s);
    top->addWidget(m_title, 1);
    QToolButton *menu = MemoryScenePageParts::moreButton(trPair(u"操作"_s, u"Actions"_s), 16);
    menu->setObjectName(u"cardMenu"_s);
    menu->setFixedSize(24, 22);
    m_menu = menu;
    top->addWidget(menu, 0, Qt::AlignTop);
    column->addLayout(top);
    // The hook gets the button's lower left corner in screen coordinates, so a menu can open right
    // below it. The lambda keeps a copy of the hook, as hooks ends with the constructor.
    connect(menu, &QToolButton::clicked, this, [this, menu, onMenu = hooks.onMenu] {
        if (onMenu)
            onMenu(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    // The callback is also run at once, so the button starts out dimmed at 0.35 and rises to 1 on
    // hover.
    setOnHover([menu](bool hovered) { fadeOpacity(menu, hovered); });

    // An example leads with why it works and then quotes the sample; other kinds show the content
    // first and the reason as a note. Empty fields get no label, so no bare prefix appears.
    const bool example = card.kind == MemoryItemKind::Example;
    if (example) {
        if (!card.rationale.isEmpty())
            column->addWidget(_wrapped(trPair(u"为什么好："_s, u"Why it works: "_s) + card.rationale,
                                       Pal::accentText(), 12.5, u"cardRationale"_s));
        if (!card.content.isEmpty())
            column->addWidget(_quotedSample(card.content));
    } else {
        if (!card.content.isEmpty())
            column->addWidget(_wrapped(card.content, Pal::text(), 13, u"cardContent"_s));
        if (!card.rationale.isEmpty())
            column->addWidget(_wrapped(trPair(u"说明："_s, u"Note: "_s) + card.rationale, Pal::meta(), 12.5,
                                       u"cardRationale"_s));
    }

    if (MemoryScenePageRules::hasFooter(card)) {
        m_footer = new QWidget;
        m_footer->setObjectName(u"cardFooter"_s);
        auto *row = new QHBoxLayout(m_footer);
        row->setContentsMargins(0, 2, 0, 0);
        row->setSpacing(10);
        // A card the user wrote names no source, but can still have a link to its note.
        if (!MemoryScenePageRules::writtenByUser(card))
            row->addWidget(panelLabel(trPair(u"来自 "_s, u"From "_s) + card.source, Pal::dim(), 11.5,
                                      u"cardSource"_s));
        if (!card.sourceNoteUuid.isEmpty()) {
            auto *link = new QPushButton(trPair(u"查看原笔记 ↗"_s, u"Open source note ↗"_s));
            link->setObjectName(u"cardSourceLink"_s);
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(u"QPushButton { color: %1; font-size: 11.5px; border: none; padding: 0; }"_s.arg(
                Pal::link().name()));
            connect(link, &QPushButton::clicked, this, [open = hooks.onOpenSourceNote] {
                if (open)
                    open();
            });
            m_sourceLink = link;
            row->addWidget(link);
        }
        // Keeps the source and the link together at the left.
        row->addStretch(1);
        column->addWidget(m_footer);
    }
}
