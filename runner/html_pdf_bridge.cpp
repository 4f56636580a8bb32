#include "runner/html_pdf_bridge.h"

namespace {
HtmlPdfBridge *g_shared = nullptr;
}

void HtmlPdfBridge::registerWith(const MethodChannel &channel)
{
    channel.setMethodCallHandler(
        [](const MethodCall &call, const MethodResult &result) { shared().handle(call, result); });
}

HtmlPdfBridge &HtmlPdfBridge::shared()
{
    if (!g_shared)
        g_shared = new HtmlPdfBridge();
    return *g_shared;
}

bool HtmlPdfBridge::exists()
{
    return g_shared != nullptr;
}

void HtmlPdfBridge::handle(const MethodCall &, const MethodResult &result)
{
    result.notImplemented();
}
