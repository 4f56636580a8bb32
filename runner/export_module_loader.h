#pragma once

class MethodChannel;

// Answers the "tessaline/export" channel through the export bridge, which is
// loaded from its own module on the first call, so the web engine it needs
// is never loaded at start.
namespace ExportModuleLoader {

void registerWith(const MethodChannel &channel);

} // namespace ExportModuleLoader
