#include "app/ui/math/math_web_engine.h"
#include "channel/web_page_schemes.h"

#include <QByteArray>
#include <QOpenGLContext>
#include <unistd.h>

// Qt's own entry for the context every GL context of the process shares
// (exported by Qt GUI; Qt::AA_ShareOpenGLContexts would make one at start).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

extern "C" Q_DECL_EXPORT MathEngine *tessaline_math_create_engine(const QString *assetsFolder)
{
    // The engine's sandbox refuses to start as root (containers, CI).
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine expects the shared context that the application leaves
    // off to start faster; it is made here, when the engine first loads.
    if (!QOpenGLContext::globalShareContext()) {
        auto *shared = new QOpenGLContext;
        shared->create();
        qt_gl_set_global_share_context(shared);
    }
    WebPageSchemes::registerAll();
    return new MathWebEngine(*assetsFolder);
}
