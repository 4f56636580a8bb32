#pragma once

#include <QMetaType>
#include <QSize>
#include <functional>

class QWidget;

// How big a dialog is when it opens as a card over the window. Each dialog
// states its rule once, when it is built; the modal frame applies it whenever
// the window or the dialog's content changes, so nothing else sizes a card.
class CardSize {
public:
    // The room a card keeps from the window's edges whatever its rule.
    static constexpr int windowMargin = 16;

    // How a card's width or height is chosen.
    enum class Grows {
        // The window's length less the inset on each side, kept within the
        // rule's least … most.
        WithWindow,
        // What the content asks (its height at the chosen width), kept
        // within the rule's least … most.
        WithContent,
    };

    // Follows the window on both axes: the window less inset on each side,
    // kept within least … most.
    static CardSize filling(QSize most, QSize least = {}, QSize inset = {windowMargin, windowMargin});
    // As wide as the window allows up to mostWidth (the window less insetX
    // on each side), as tall as its content at that width and at most
    // heightShare of the window's height.
    static CardSize column(int mostWidth, double heightShare = 1.0, int insetX = windowMargin);
    // As large as its content asks, within the card's own minimum and
    // maximum size: the rule of a card that names none.
    static CardSize fitting();

    // The height the content needs at a width, when the card's own
    // heightForWidth does not tell it (a card whose content scrolls).
    CardSize &measuredBy(std::function<int(int)> contentHeight);

    // The card's size in a window of this size. The card's own minimum
    // size hint is kept where the window has room for it, so no control is
    // cut off by a rule narrower than the controls.
    QSize sizeIn(QSize window, const QWidget &card) const;

    // Gives card its rule; of() is that rule, or fitting() when none was given.
    static void set(QWidget *card, const CardSize &rule);
    static CardSize of(const QWidget *card);

private:
    Grows m_width = Grows::WithContent;
    Grows m_height = Grows::WithContent;
    QSize m_least;
    QSize m_most;
    QSize m_inset{windowMargin, windowMargin};
    double m_heightShare = 1.0;
    std::function<int(int)> m_contentHeight;
};

Q_DECLARE_METATYPE(CardSize)
