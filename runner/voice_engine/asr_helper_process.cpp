#include "runner/voice_engine/asr_helper_process.h"

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/asr_helper_wire.h"

#include <QProcess>
#include <new>

namespace {

// A real pack loads in seconds and a piece decodes in less; this only stops
// a helper that hangs from blocking the engine forever.
constexpr int kHelperTimeoutMs = 300000;

} // namespace

AsrHelperProcess::AsrHelperProcess(std::unique_ptr<QProcess> process)
    : m_process(std::move(process))
{
}

AsrHelperProcess::~AsrHelperProcess()
{
    end();
}

void AsrHelperProcess::end()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // The helper holds nothing worth a tidy exit, and a large model takes
    // a while to free.
    m_process->kill();
    m_process->waitForFinished();
}

std::unique_ptr<AsrHelperProcess> AsrHelperProcess::launch(const QString &program, const QString &folder,
                                                           int32_t threads, QString *refusal)
{
    auto process = std::make_unique<QProcess>();
    // The library explains a refusal on standard error; pass that on.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The folder goes over as one argument of its own, never through a shell.
    process->start(program, {folder, QString::number(threads)});
    if (!process->waitForStarted()) {
        *refusal = QStringLiteral("无法运行模型检查程序: ") + program;
        return nullptr;
    }
    return std::unique_ptr<AsrHelperProcess>(new AsrHelperProcess(std::move(process)));
}

bool AsrHelperProcess::waitUntilBuilt(QString *refusal)
{
    QByteArray ready;
    if (read(1, &ready) && ready.at(0) == kAsrHelperReady)
        return true;
    end();
    *refusal = asrCreateFailedMessage();
    return false;
}

bool AsrHelperProcess::read(qsizetype size, QByteArray *into)
{
    while (m_process->bytesAvailable() < size) {
        if (!m_process->waitForReadyRead(kHelperTimeoutMs) && m_process->bytesAvailable() < size) {
            end();
            return false;
        }
    }
    *into = m_process->read(size);
    return true;
}

bool AsrHelperProcess::decode(const QByteArray &pcm, int32_t rate, const QByteArray &language,
                              std::optional<QByteArray> *text)
{
    if (m_process->state() != QProcess::Running)
        return false;
    m_process->write(encodeAsrRequestHeader({rate, int32_t(language.size()), int32_t(pcm.size())}));
    m_process->write(language);
    m_process->write(pcm);
    while (m_process->bytesToWrite() > 0) {
        if (!m_process->waitForBytesWritten(kHelperTimeoutMs)) {
            end();
            return false;
        }
    }
    QByteArray head;
    AsrReplyHeader reply;
    if (!read(kAsrReplyHeaderSize, &head) || !decodeAsrReplyHeader(head.constData(), &reply)) {
        end();
        return false;
    }
    QByteArray bytes;
    if (!read(reply.textBytes, &bytes))
        return false;
    if (reply.status == AsrReplyStatus::OutOfMemory)
        throw std::bad_alloc();
    *text = reply.status == AsrReplyStatus::Text ? std::optional<QByteArray>(bytes) : std::nullopt;
    return true;
}
