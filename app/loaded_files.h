#pragma once

#include <QList>
#include <QString>

// A file the application library loads at run time, and what it is for.
struct LoadedFile {
    QString what;
    QString path;
};

// Every file the application library loads after start from its own
// installation (libraries and assets), as it would look for them.
QList<LoadedFile> appLoadedFiles();
