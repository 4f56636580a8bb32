#include "tests/runner/x11_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The program beside everything it links but without the application
// library: it must say so and end with code 1, not hang or crash.
TEST(MissingApplicationLibrary, TheProgramSaysWhyAndEndsWithCodeOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QFileInfo runner(QStringLiteral(TESSALINE_RUNNER_PATH));
    const QString program = folder.filePath(runner.fileName());
    ASSERT_TRUE(QFile::copy(runner.filePath(), program));
    // The libraries it links are found beside it; the application library
    // is the one left out.
    const QDir built = runner.dir();
    for (const QString &name : built.entryList({QStringLiteral("*.so")}, QDir::Files)) {
        if (name != QStringLiteral("libApp.so")) {
            ASSERT_TRUE(QFile::link(built.filePath(name), folder.filePath(name))) << name.toStdString();
        }
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    X11Probe::killWithParent(process);
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(20000)) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("could not load its application library"));
}
