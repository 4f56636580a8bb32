#pragma once

#include <QString>

// True when name can only mean a file directly inside the folder it is
// resolved against: it is not empty and contains no "/", no "\" (a folder
// separator elsewhere), no NUL and no "..". "." is refused as well: it names
// the folder itself. Media names that come from notes, peers or the web go
// through this before they touch the disk.
bool isBareFileName(const QString &name);
