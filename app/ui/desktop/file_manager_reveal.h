#pragma once

#include <QString>

// Shows a file in the desktop's file manager, selected: through the file
// manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems) when
// one answers, else by opening the folder that holds it. No shell and no
// command line is involved. False when neither worked.
bool revealInFileManager(const QString &absolutePath);
