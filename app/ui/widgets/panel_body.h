#pragma once

class QLayout;
class QVBoxLayout;
class QWidget;

// The body of a page or dialog that is made again at each change of what it
// shows, below the fixed parts in pageColumn. A body that goes is hidden at
// once and deleted later: it may hold the button whose click is running.

// Takes body out of pageColumn and hides it; body is null afterwards (it may
// be null before).
void dropPanelBody(QLayout *pageColumn, QWidget *&body);

// Takes the old body out and starts a new one in body; returns the new body's
// column (no margins, spacing as given).
QVBoxLayout *startPanelBody(QVBoxLayout *pageColumn, QWidget *&body, int spacing);

// Ends the body's column with a stretch, puts the body at the end of the page
// and shows it at once: a layout shows a new child of a shown page only later.
void finishPanelBody(QVBoxLayout *pageColumn, QWidget *body);

// Empties a body kept as a layout: every widget in it, also in its inner
// layouts, goes as a dropped body does.
void clearPanelBody(QLayout *column);
