#pragma once

#include "channel/platform_view_registry.h"

// Makes the paper reader's native view. The reader's web page comes later;
// for now the view is an empty panel whose channel answers "not implemented".
class PaperReaderViewFactory final : public PlatformViewFactory {
public:
    QWidget *create(qint64 viewId, const QVariantMap &creationArguments, const MethodChannel &channel) override;
};
