#pragma once

#include <QString>

// Text that came from outside the interface's own strings (stored names and
// briefs, a peer's device name, a caller's origin) is shown as plain text and
// cleaned first: bidi embeddings, overrides, isolates and marks (U+061C,
// U+200E/F, U+202A-U+202E, U+2066-U+2069) are removed, so a name cannot
// reorder what follows it on screen, and so are the C0 and C1 control
// characters and DEL. A tab becomes a space.

enum class DisplayLines {
    One,  // every line break (CR, LF, CR LF, NEL, U+2028, U+2029) becomes one space
    Many, // every line break becomes "\n"
};

QString displayText(const QString &text, DisplayLines lines = DisplayLines::One);

// A tooltip that shows text (cleaned as above, line breaks kept) literally.
// Tooltips guess rich text from what they are given; this one is always
// rich text that holds the escaped text, so markup in it is shown, not run.
QString plainToolTip(const QString &text);
