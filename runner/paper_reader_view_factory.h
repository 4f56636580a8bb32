#pragma once

#include "channel/platform_view_registry.h"

// Makes the paper reader's native view (see paper_reader_native_view.h). The
// view and the web engine behind it live in a module of their own, loaded
// the first time a paper is opened; without it the view is an empty panel
// whose channel answers "not implemented".
class PaperReaderViewFactory final : public PlatformViewFactory {
public:
    QWidget *create(qint64 viewId, const QVariantMap &creationArguments, const MethodChannel &channel) override;
};
