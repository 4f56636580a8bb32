#pragma once

#include <QString>

// The folder of the application library, where the libraries it loads later
// and its assets are installed; empty when the loader cannot tell.
QString applicationLibraryFolder();
