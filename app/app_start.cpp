#include "app/app_start.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/notes/image_store.h"
#include "app/data/mirror/markdown_mirror_service.h"
#include "app/data/store/notes_db.h"
#include "app/host_link.h"
#include "app/sync/sync_service.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/shell/boot_failure.h"
#include "app/ui/shell/desktop_app.h"
#include "app/ui/sync/first_paint.h"
#include "app/ui/theme/interface_font.h"
#include "app/ui/theme/platform_appearance.h"

#include <QApplication>
#include <QDebug>
#include <QFontMetricsF>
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

// The first text measured costs the most: the font database is read and the
// interface font's faces are opened, at each size the first screen sets most
// of its text in. Done while the database opens, little of it is left for the
// first frame; glyphs are left to be drawn when they are needed (which ones
// and at which size is the screen's business).
void loadFonts()
{
    // A Han character and a Latin letter: text of both scripts is shown.
    const QString sample = QStringLiteral("中a");
    for (const int size : {11, 12, 13, 14}) {
        QFont font = QApplication::font();
        font.setPixelSize(size);
        QFontMetricsF(font).horizontalAdvance(sample);
    }
}

void showBootFailure(const QString &message)
{
    qDebug().noquote() << QStringLiteral("打开数据库失败：") + message + QLatin1Char('\n') + stackTrace();
    HostLink::showRoot(new BootFailure(message, safeRoot()));
}

} // namespace

QCoro::Task<void> appMain()
{
    // The slow parts of start-up overlap: the database opens on its worker
    // and the desktop portal answers while this thread loads the fonts that
    // every screen needs anyway. The theme waits for the portal's answer
    // (most often in by then), before anything is shown.
    PlatformAppearance::instance();
    AppLocale::instance().load();
    initDesktopDatabase();
    QCoro::Task<> opening = NotesDb::instance().open();
    InterfaceFont::apply();
    QObject::connect(&AppLocale::instance(), &ValueNotifierBase::changed, qApp, &InterfaceFont::apply);
    loadFonts();
    AppTheme::instance().load();
    co_await bootDesktop(std::move(opening));
}

QCoro::Task<void> bootDesktop(QCoro::Task<> opening)
{
    std::optional<QString> failure;
    try {
        co_await opening;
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
    // A library that opens but whose notes cannot be read (a damaged table)
    // gets the same screen once the home screen finds out, instead of a list
    // that never stops loading.
    QWidget *root = createDesktopApp([](const QString &message) {
        SyncService::instance().shutdown();
        showBootFailure(message);
    });
    HostLink::showRoot(root);
    // The mirror's reads share the database worker with the first screen's:
    // its timers start once that screen has painted, and its first export
    // runs 200 ms later, in the background.
    afterFirstPaint(root, [] { MarkdownMirrorService::instance().attach(SyncService::instance().revision); });
}

QString safeRoot()
{
    if (const std::optional<QString> root = NotesDb::instance().recordedRoot())
        return *root;
    return trPair(QStringLiteral("（未知）"), QStringLiteral("(Unknown)"));
}
