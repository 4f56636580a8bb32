/*
 * Colours the text of menu items through the palette, while the style sheet sets surfaces and
 * spacing. Marks are stored as dynamic properties on the action, and the menu reads them when it
 * fills the style option for an item. Unmarked items keep the menu's own text colour.
 */
#include "app/ui/widgets/popup_menu.h"

#include "app/ui/theme/pal.h"

#include <QStyleOptionMenuItem>

namespace {

constexpr const char *kDangerProperty = "tessalineDanger";
constexpr const char *kMutedProperty = "tessalineMuted";

// Every role an item's text may be drawn in, hovered or not.
constexpr QPalette::ColorRole kTextRoles[] = {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                              QPalette::HighlightedText, QPalette::BrightText};

} // namespace

PopupMenu::PopupMenu(QWidget *parent)
    : QMenu(parent)
{
    // The text colour comes from the palette, not the style sheet: a colour
    // in the sheet would be forced onto every item, the dangerous one too.
    QPalette palette = this->palette();
    // Setting a role without a group covers the active, inactive and disabled colours alike.
    for (const QPalette::ColorRole role : kTextRoles)
        palette.setColor(role, Pal::text());
    setPalette(palette);
    setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px;"
                                 " padding: 4px; font-size: 13px; }"
                                 "QMenu::item { padding: 6px 18px 6px 10px; border-radius: 5px; }"
                                 "QMenu::item:selected { background: %3; }"
                                 "QMenu::separator { height: 1px; background: %2; margin: 4px 6px; }")
                      .arg(Pal::popupBg().name(), Pal::border().name(), Pal::cardAlt().name()));
}

void PopupMenu::setDanger(QAction *action)
{
    action->setProperty(kDangerProperty, true);
}

bool PopupMenu::isDanger(const QAction *action)
{
    // An action that was never marked gives false: an unset property is an invalid variant.
    return action && action->property(kDangerProperty).toBool();
}

void PopupMenu::setMuted(QAction *action)
{
    action->setProperty(kMutedProperty, true);
}

bool PopupMenu::isMuted(const QAction *action)
{
    return action && action->property(kMutedProperty).toBool();
}

void PopupMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    // The base call comes first because it fills the option, palette included, and would otherwise
    // overwrite the ink.
    QMenu::initStyleOption(option, action);
    if (!isDanger(action) && !isMuted(action))
        return;
    // Danger wins when an action carries both marks.
    const QColor ink = isDanger(action) ? Pal::danger() : Pal::meta();
    for (const QPalette::ColorRole role : kTextRoles)
        option->palette.setColor(role, ink);
}
