#pragma once

#include <QColor>
#include <QString>

class QPushButton;

// The buttons of the settings pages and their dialogs, in the palette's
// colours: a filled accent button, an outlined one and a bare text button.
enum class PanelButtonKind { Primary, Outline, Text };

// ink overrides the text colour of an outlined or text button (the danger
// or the accent colour); the primary button's text is always white.
QPushButton *panelButton(PanelButtonKind kind, const QString &text, const QColor &ink = QColor());

// Gives button the look of kind again (after a change of ink).
void stylePanelButton(QPushButton *button, PanelButtonKind kind, const QColor &ink = QColor());
