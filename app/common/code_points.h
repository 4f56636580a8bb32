#pragma once

#include <QStringView>

// The number of Unicode code points in text, as QString::toUcs4() counts
// them (a surrogate pair is one, a lone surrogate one too), without making
// the copy: a long document is counted at every change of its status.
qsizetype codePointCount(QStringView text);
