#pragma once

#include <QStringList>

class QWidget;

// What a user would see wrong in the windows on screen, beyond the texts'
// glyphs and shortcut marks (DrawnText): texts cut off, cards at another size
// than their rule gives, an editor header that hides its title or status.
// Each fault is one line naming the widget (class, object name, text) and
// what is wrong; an empty list when all is well.
class DrawnChecks {
public:
    // Texts of root and its visible children that do not fit: a label or
    // button smaller than its text asks (a wrapping label: shorter than its
    // text at its width; a button drawing its own face: smaller than its
    // least size), or one that sticks out of a widget holding it. The
    // content of a scrolling area is left to the area; a text its screen
    // cuts with an ellipsis on purpose fits by then, or its widget asks less.
    static QStringList clippedTexts(const QWidget *root);
    // Every card held by a modal frame in window that is not at the size its
    // rule gives in the frame, or not wholly inside it.
    static QStringList cardSizes(const QWidget *window);
    // Every editor header in root whose title has less room than its
    // shortest (a few words, or all of a short title), or whose creation
    // time and save status are not shown whole.
    static QStringList editorHeaders(const QWidget *root);

    // Every check above and DrawnText's over every shown window and open
    // menu.
    static QStringList onScreen();

    // "Class objectName "text"" for a fault's line.
    static QString describe(const QWidget *widget, const QString &text = {});
};
