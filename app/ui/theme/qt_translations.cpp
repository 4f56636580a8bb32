/*
 * Adds or removes Qt's own Chinese texts to match the interface language. The translator is
 * created and loaded on first need, then reused, and g_installed records whether it is in force so
 * that repeated calls change nothing.
 */
#include "app/ui/theme/qt_translations.h"

#include "app/common/log_categories.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

QPointer<QTranslator> g_translator;
bool g_installed = false;

QTranslator *translator()
{
    if (g_translator)
        return g_translator;
    // Owned by the application object, so it goes with it.
    g_translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!g_translator->load(QStringLiteral("qtbase_zh_CN"), folder))
        qCWarning(lcUi) << "Qt's Chinese texts are missing from" << folder << "- Qt's dialogs show English";
    return g_translator;
}

} // namespace

void followQtTranslations(bool english)
{
    if (!QCoreApplication::instance())
        return;
    // The pointer clears itself when the application object deletes the translator, which leaves
    // the flag out of date.
    if (!g_translator)
        g_installed = false;
    if (g_installed == !english)
        return;
    if (english) {
        QCoreApplication::removeTranslator(translator());
        g_installed = false;
        return;
    }
    QTranslator *chinese = translator();
    // After a failed load the translator stays empty and the flag false; later calls get the same
    // empty object and do not load again.
    if (chinese->isEmpty())
        return;
    QCoreApplication::installTranslator(chinese);
    g_installed = true;
}

bool qtTranslationsInstalled()
{
    return g_installed;
}
