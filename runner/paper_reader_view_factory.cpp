/*
 * The first create() resolves one entry point from a shared library in the executable's folder,
 * and later calls reuse that result, null included.
 */
#include "runner/paper_reader_view_factory.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>
#include <QWidget>

namespace {

using Create = QWidget *(*)(qint64, const QVariantMap *, const MethodChannel *);

Create loadCreate()
{
    // Destroying a QLibrary does not unload its module, so the resolved pointer outlives this
    // local.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libTessalinePaperReader")));
    if (!module.load()) {
        qWarning() << "cannot load the paper reader module:" << module.errorString();
        return nullptr;
    }
    auto create = reinterpret_cast<Create>(module.resolve("tessaline_paper_reader_create"));
    if (!create)
        qWarning() << "the paper reader module has no entry:" << module.errorString();
    return create;
}

} // namespace

QWidget *PaperReaderViewFactory::create(qint64 viewId, const QVariantMap &creationArguments,
                                        const MethodChannel &channel)
{
    // Initialised once, even with concurrent callers: a failed load is not retried until the
    // program restarts.
    static const Create create = loadCreate();
    if (create)
        return create(viewId, &creationArguments, &channel);
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &result) { result.notImplemented(); });
    return new QWidget();
}
