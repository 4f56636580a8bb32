#pragma once

#include <QString>

// Where the program's read-only data (the "assets" folder, MathJax, …) lies,
// given the folder that holds its binaries and libraries. In a build tree
// both are one folder; an installed program keeps its binaries in
// "<prefix>/lib/tessaline" and its data in "<prefix>/share/tessaline", so the
// installed tree can be moved to any prefix as a whole.
QString dataFolderFor(const QString &binaryFolder);
