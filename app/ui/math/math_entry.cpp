#include "app/ui/math/math_web_engine.h"

#include <QByteArray>
#include <unistd.h>

extern "C" Q_DECL_EXPORT MathEngine *tessaline_math_create_engine(const QString *assetsFolder)
{
    // The engine's sandbox refuses to start as root (containers, CI).
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return new MathWebEngine(*assetsFolder);
}
