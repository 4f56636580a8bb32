#pragma once

#include <QString>

// The folder of the application library, where the libraries it loads later
// and its assets are installed; empty when the loader cannot tell.
QString applicationLibraryFolder();

// The path of an asset the application ships, given by its name under
// "assets/" ("extension/tessaline-clipper.zip"): the build puts the assets
// folder beside the application library.
QString appAssetPath(const QString &name);
