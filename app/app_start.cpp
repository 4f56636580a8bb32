#include "app/app_start.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/image_store.h"
#include "app/data/notes_db.h"
#include "app/host_link.h"
#include "app/ui/app_locale.h"
#include "app/ui/app_theme.h"
#include "app/ui/boot_failure.h"
#include "app/ui/desktop_app.h"

#include <QDebug>
#include <execinfo.h>
#include <optional>

namespace {

QString errorText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// The calling stack, one frame a line, for the one message start-up writes.
QString stackTrace()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void showBootFailure(const QString &message)
{
    qDebug().noquote() << QStringLiteral("打开数据库失败：") + message + QLatin1Char('\n') + stackTrace();
    HostLink::showRoot(new BootFailure(message, safeRoot()));
}

} // namespace

QCoro::Task<void> appMain()
{
    AppTheme::instance().load();
    AppLocale::instance().load();
    co_await bootDesktop();
}

QCoro::Task<void> bootDesktop()
{
    initDesktopDatabase();
    std::optional<QString> failure;
    try {
        co_await NotesDb::instance().open();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure) {
        // Nothing else starts: no images folder, no mirror, no home screen
        // and no synchronisation.
        showBootFailure(*failure);
        co_return;
    }
    ImageStore::warmUp();
    HostLink::showRoot(createDesktopApp());
}

QString safeRoot()
{
    if (const std::optional<QString> root = NotesDb::instance().recordedRoot())
        return *root;
    return trPair(QStringLiteral("（未知）"), QStringLiteral("(Unknown)"));
}
