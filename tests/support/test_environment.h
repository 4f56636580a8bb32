#pragma once

#include <QString>

// The private folders a test process runs in. Created before the
// QApplication, removed when the process ends.
namespace TestEnvironment {

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and (when unset)
// XDG_RUNTIME_DIR at a fresh temporary tree, and selects the offscreen
// platform unless the test asks for a display.
void prepare();

// The temporary HOME of this process.
QString home();

} // namespace TestEnvironment
