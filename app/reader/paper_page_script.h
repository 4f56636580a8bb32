#pragma once

#include <QString>

// The end of the paper page: the markup of its three overlays (selection
// popover, gloss card, paragraph bar) and the script that runs under the
// reader's pointer: highlights, comments, glosses, re-anchoring of stored
// annotations, the paragraph bar's AI actions, the spotlight, image opening
// and the read-aloud highlight. The script stores nothing; it posts page
// messages {"type", "payload"} to the host's "paperReader" handler and is
// answered through the window.__… functions. Texts follow the interface
// language when the page is built.
//
// Text that reaches the page from outside (annotations, translations, AI
// answers) is only ever set as text, never parsed as markup.
QString kPaperAnnotationsJs();
