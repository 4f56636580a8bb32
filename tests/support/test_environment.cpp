/*
 * Points HOME and the XDG folders of a test process into a temporary directory that is deleted at
 * exit. prepare() must run before code that reads these variables, above all before the Qt
 * application object is built, which takes its platform from QT_QPA_PLATFORM. home() returns the
 * new folder only after that call.
 */
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QTemporaryDir *g_root = nullptr;
}

namespace TestEnvironment {

void prepare()
{
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tessaline-test-XXXXXX"));
    const QString root = g_root->path();
    const auto dir = [&](const QString &name) {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    };
    qputenv("HOME", dir(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_HOME", dir(QStringLiteral("home/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", dir(QStringLiteral("home/.cache")).toUtf8());
    // An existing runtime folder is kept; a new one is open to its owner alone, as the XDG rules
    // demand.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = dir(QStringLiteral("runtime"));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    if (!qEnvironmentVariableIsSet("TESSALINE_TEST_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::atexit([] { delete g_root; });
}

QString home()
{
    return qEnvironmentVariable("HOME");
}

} // namespace TestEnvironment
