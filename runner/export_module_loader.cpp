/*
 * Forwards method calls to a function resolved at run time from a library beside the program. The
 * first call does the loading, and its outcome, a pointer or null, serves the later calls too.
 */
#include "runner/export_module_loader.h"

#include "channel/method_call.h"
#include "channel/method_channel.h"
#include "channel/method_result.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>

namespace {

using Handle = void (*)(const MethodCall *, const MethodResult *);

Handle loadHandle()
{
    // The name has no suffix, so QLibrary tries the platform's own. Destroying this local object
    // does not unload the library, which keeps the returned pointer valid.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libTessalineExport")));
    if (!module.load()) {
        qWarning() << "cannot load the export module:" << module.errorString();
        return nullptr;
    }
    auto handle = reinterpret_cast<Handle>(module.resolve("tessaline_export_handle"));
    if (!handle)
        qWarning() << "the export module has no entry:" << module.errorString();
    return handle;
}

} // namespace

void ExportModuleLoader::registerWith(const MethodChannel &channel)
{
    channel.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        // Initialised once per process: a failed load is not tried again, and each later call gets
        // the same error.
        static const Handle handle = loadHandle();
        if (!handle) {
            result.error(QStringLiteral("pdf-failed"), QStringLiteral("导出组件无法加载"));
            return;
        }
        handle(&call, &result);
    });
}
