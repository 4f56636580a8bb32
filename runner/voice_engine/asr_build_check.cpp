#include "runner/voice_engine/asr_build_check.h"

#include <QProcess>

namespace {
// A real pack loads in seconds; this only stops a helper that hangs from
// blocking the engine forever.
constexpr int kCheckTimeoutMs = 300000;
} // namespace

QString asrCreateFailedMessage()
{
    return QStringLiteral("SherpaOnnxCreateOfflineRecognizer 返回空（模型或 tokenizer 有问题）");
}

QString checkAsrBuildsInHelper(const QString &program, const QString &folder, int32_t threads)
{
    QProcess helper;
    // The library explains a refusal on standard error; pass that on.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.setStandardOutputFile(QProcess::nullDevice());
    // The folder goes over as one argument of its own, never through a shell.
    helper.start(program, {folder, QString::number(threads)}, QIODevice::ReadOnly);
    if (!helper.waitForStarted())
        return QStringLiteral("无法运行模型检查程序: ") + program;
    if (!helper.waitForFinished(kCheckTimeoutMs)) {
        helper.kill();
        helper.waitForFinished();
        return asrCreateFailedMessage();
    }
    if (helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == kAsrCheckBuilds)
        return QString();
    return asrCreateFailedMessage();
}
