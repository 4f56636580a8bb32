#pragma once

#include <QChar>
#include <QString>

// text without what can reorder it on screen or break it apart where it
// lands (a label, a line of a file's header): bidi controls, C0 and C1
// control characters and DEL are removed, a tab becomes a space, and every
// line break (CR, LF, CR LF, NEL, U+2028, U+2029) becomes lineBreak.
QString controlFreeText(const QString &text, QChar lineBreak);
