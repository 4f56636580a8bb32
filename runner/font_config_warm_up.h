#pragma once

// Loads the system's font configuration. The first text the program draws
// needs it, and reading it (dozens of XML files) is most of what that first
// text costs; it needs nothing of the toolkit, so it runs on the thread that
// loads the application library, once that is loaded: the interface thread
// is then waiting for the desktop bus or painting the window's first frame.
// Run while the toolkit itself started, it slowed that start down more than
// it saved. The toolkit later finds the configuration loaded and uses it as
// it is.
void warmUpFontConfig();
