#include "channel/method_call.h"
#include "channel/method_result.h"
#include "runner/html_pdf_bridge.h"

// The export bridge's entry when the host loads it, on the first export: the
// web engine is a large library, and linking it into the program would cost
// every start.
extern "C" Q_DECL_EXPORT void tessaline_export_handle(const MethodCall *call, const MethodResult *result)
{
    HtmlPdfBridge::registerPageScheme();
    HtmlPdfBridge::shared().handle(*call, *result);
}
