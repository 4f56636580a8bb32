#pragma once

#include <QChar>
#include <QString>

// Trimming with the application's own white-space set: U+0009-U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000 and U+FEFF. QString::trimmed() is not a substitute: it keeps U+FEFF
// (the byte-order mark that pasted and imported text often starts with).

// True when c belongs to the trim set.
bool isTrimSpace(QChar c);

// text without trim-set characters at both ends.
QString trimText(const QString &text);

// text without trim-set characters at its start.
QString trimStart(const QString &text);

// text without trim-set characters at its end.
QString trimEnd(const QString &text);
