/*
 * Runs a menu and turns the picked action into text.
 */
#include "app/ui/widgets/menu_choice.h"

#include <QMenu>
#include <QPointer>

std::optional<QString> runMenu(QMenu *menu, const QPoint &globalPos)
{
    QPointer<QMenu> alive(menu);
    const QAction *chosen = menu->exec(globalPos);
    if (!alive)
        return std::nullopt;
    // Read before the delete, which takes the menu's own actions with it.
    QString value = chosen ? chosen->data().toString() : QString();
    delete menu;
    return value;
}
