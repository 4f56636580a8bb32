#pragma once

class QScrollBar;

// Gives a vertical scroll bar the app's thin look in the current palette: a
// rounded handle of the given width on a clear track, no arrow buttons. Call
// again after a theme change.
void styleThinScrollBar(QScrollBar *bar, int width);
