#pragma once

#include "channel/method_channel.h"

// Answers the export channel. Printing HTML to PDF comes later; until then every method is not implemented.
// The bridge itself is created by the first message and lives until the
// process ends.
class HtmlPdfBridge {
public:
    static void registerWith(const MethodChannel &channel);
    static HtmlPdfBridge &shared();
    static bool exists();

    void handle(const MethodCall &call, const MethodResult &result);

private:
    HtmlPdfBridge() = default;
};
