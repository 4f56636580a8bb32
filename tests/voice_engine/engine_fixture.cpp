/*
 * Supplies the engine tests with tiny models, synthetic audio, and ways to call the engine or
 * measure a process. A Python script makes each model when it is first asked for, and the result
 * stays in one temporary folder shared by the whole test process. Tests that alter a recognition
 * set take a fresh copy, so the shared one stays as made.
 */
#include "tests/voice_engine/engine_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <future>
#include <gtest/gtest.h>

namespace {

QTemporaryDir &modelRoot()
{
    static QTemporaryDir root;
    return root;
}

bool runScript(const QString &kind, const QString &out)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral(TESSALINE_PYTHON), {QStringLiteral(TESSALINE_TINY_MODELS_SCRIPT), kind, out});
    // A script that cannot start or runs past 60 seconds fails at the first condition; a crash is
    // ruled out before the exit code is read.
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

} // namespace

namespace TinyModels {

QString path(const QString &kind)
{
    // The "asr" kind is a folder of files, the others a single .onnx file.
    const QString out = modelRoot().filePath(kind == QLatin1String("asr") ? kind : kind + QStringLiteral(".onnx"));
    if (!QFileInfo::exists(out)) {
        const bool made = runScript(kind, out);
        EXPECT_TRUE(made) << "tiny_models.py could not make " << kind.toStdString();
    }
    return out;
}

QString freshAsrFolder()
{
    static int counter = 0;
    // QFile::copy does not overwrite, so each copy needs a name of its own: asr-copy-1, then
    // asr-copy-2.
    const QString folder = modelRoot().filePath(QStringLiteral("asr-copy-%1").arg(++counter));
    copyFolder(path(QStringLiteral("asr")), folder);
    return folder;
}

} // namespace TinyModels

QVariant callEngine(VoiceEngineCore &core, const QString &method, const QVariant &arguments)
{
    std::promise<QVariant> reply;
    std::future<QVariant> answered = reply.get_future();
    // The callback refers to the local promise, so this function must not return before the reply;
    // get() blocks until then, even when the reply comes from another thread.
    core.handleMethod(method, arguments, [&reply](const QVariant &value) { reply.set_value(value); });
    return answered.get();
}

void expectPassesInOwnProcess(const QString &test, const QMap<QString, QString> &variables)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A filter that matches no test can also exit with 0, so the output must show that exactly one
    // passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

quint64 mappedBytes(const QString &process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the size in kB: "VmSize:  2048 kB" becomes 2048 * 1024 = 2097152 bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

QByteArray int32Bytes(const QList<qint32> &values)
{
    QByteArray bytes(values.size() * 4, Qt::Uninitialized);
    qToLittleEndian<qint32>(values.constData(), values.size(), bytes.data());
    return bytes;
}

QByteArray pcmTone(int sampleRate, double seconds, double frequency)
{
    // Rounded to whole samples of two bytes: 16000 Hz for 20 seconds is 320000 samples, 640000
    // bytes.
    const int n = int(std::lround(sampleRate * seconds));
    QByteArray bytes(n * 2, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        const auto sample = qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * i / sampleRate)));
        qToLittleEndian<qint16>(sample, bytes.data() + 2 * i);
    }
    return bytes;
}
