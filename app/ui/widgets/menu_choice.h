#pragma once

#include <QPoint>
#include <QString>
#include <optional>

class QMenu;

// Runs menu (a child of the widget that opened it) at globalPos and deletes
// it. The answer is the chosen action's data() as text, empty when the menu
// was dismissed. The menu's event loop lets anything happen meanwhile: when
// the menu was destroyed during it (its owner went away and took the menu
// along) the answer is none, and neither the menu nor its owner may be
// touched.
std::optional<QString> runMenu(QMenu *menu, const QPoint &globalPos);
