#include "channel/method_channel.h"
#include "runner/paper_reader/paper_reader_native_view.h"

// The paper reader's entry when the host loads it, on the first reader view:
// the web engine it links would otherwise load at every start.
extern "C" Q_DECL_EXPORT QWidget *tessaline_paper_reader_create(qint64 viewId, const QVariantMap *creationArguments,
                                                                const MethodChannel *channel)
{
    return new PaperReaderNativeView(viewId, *creationArguments, *channel);
}
