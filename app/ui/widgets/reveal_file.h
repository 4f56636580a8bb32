#pragma once

#include <QString>

// Shows path selected in the desktop's file manager (its FileManager1
// service), else opens the folder that holds it. Does not wait; a failure
// is logged, never reported.
void revealInFileManager(const QString &path);
