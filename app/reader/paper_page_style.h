#pragma once

#include <QString>

// The paper page's style sheet: the three page themes, the academic layout,
// the highlight and gloss looks, the read-aloud tints and the overlays the
// page script shows.
const QString &paperPageStyle();
