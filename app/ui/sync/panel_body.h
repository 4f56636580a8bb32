#pragma once

class QVBoxLayout;
class QWidget;

// The body of a settings page that is made again at each change of what it
// shows, below the page's fixed parts in pageColumn.

// Takes the old body out and starts a new one in body; returns the new body's
// column (no margins, spacing as given). The old body goes later: it may hold
// the button whose click is running.
QVBoxLayout *startPanelBody(QVBoxLayout *pageColumn, QWidget *&body, int spacing);

// Ends the body's column with a stretch, puts the body at the end of the page
// and shows it at once: a layout shows a new child of a shown page only later.
void finishPanelBody(QVBoxLayout *pageColumn, QWidget *body);
