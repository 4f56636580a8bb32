#pragma once

#include <QString>

// The path of an asset the application ships, given by its name under
// "assets/" ("extension/tessaline-clipper.zip"): the build puts the assets
// folder beside the application library.
QString appAssetPath(const QString &name);
