#pragma once

#include <QString>

// The folder of the application library, where the libraries it loads later
// and its assets are installed; empty when the loader cannot tell.
QString applicationLibraryFolder();

// The folder of the application's read-only data: beside the application
// library in a build tree, "share/tessaline" of the prefix once installed.
QString appDataFolder();

// The path of an asset the application ships, given by its name under
// "assets/" ("extension/tessaline-clipper.zip") in the data folder.
QString appAssetPath(const QString &name);
