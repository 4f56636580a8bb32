#pragma once

#include <QMenu>

// A popup menu on the palette's popup surface: a thin border, rounded items
// and a tinted hover. An action marked as dangerous is drawn, text and icon,
// in the danger colour; one marked as muted in the muted text colour.
class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget *parent = nullptr);

    // Draws action in the danger colour (its icon is the caller's to tint).
    static void setDanger(QAction *action);
    static bool isDanger(const QAction *action);
    // Draws action in the muted text colour, for a quiet step such as
    // putting something away.
    static void setMuted(QAction *action);
    static bool isMuted(const QAction *action);

    // The style option an item is drawn from (public for tests).
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
