#include "runner/paper_reader_view_factory.h"

#include <QWidget>

QWidget *PaperReaderViewFactory::create(qint64, const QVariantMap &, const MethodChannel &channel)
{
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &result) { result.notImplemented(); });
    return new QWidget();
}
