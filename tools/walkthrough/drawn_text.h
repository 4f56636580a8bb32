#pragma once

#include <QStringList>

class QLabel;
class QMenu;
class QWidget;

// What a user would see wrong in the texts of a shown screen, one line per
// fault naming the widget and its text; empty when all is well.
namespace DrawnText {

// The text label shows, without its markup.
QString labelText(const QLabel *label);

// Characters of the texts of root and its visible children (labels,
// buttons, fields and their placeholders) that no font of the widget can
// draw: they would show as empty boxes.
QStringList missingGlyphs(const QWidget *root);

// Texts where a single "&" is taken for a shortcut mark: shown underlining
// the next letter instead of as itself, or (a button that paints itself)
// pressed by Alt and that letter. Buttons and labels with a buddy of root
// and its visible children, and every item of menu.
QStringList shortcutMarks(const QWidget *root);
QStringList shortcutMarks(const QMenu *menu);

} // namespace DrawnText
