#include "app/app_start.h"
#include "app/engine/voice_engine.h"
#include "app/export/export_service.h"
#include "app/host_link.h"
#include "app/loaded_files.h"
#include "app/ui/reader/paper_reader_view.h"
#include "channel/app_host.h"

// The entry point the host program resolves after loading the library. It
// returns at once; start-up continues on the event loop.
extern "C" Q_DECL_EXPORT void tessaline_app_main(AppHost *host)
{
    HostLink::install(host);
    VoiceEngine::setHostMessenger(host->messenger());
    ExportService::setHostMessenger(host->messenger());
    PaperReaderView::setViewRegistry(host->viewRegistry());
    appMain();
}

extern "C" Q_DECL_EXPORT const char *tessaline_app_loaded_files()
{
    static const QByteArray text = [] {
        QByteArray lines;
        for (const LoadedFile &file : appLoadedFiles())
            lines += (file.what + u'\t' + file.path + u'\n').toUtf8();
        return lines;
    }();
    return text.constData();
}
