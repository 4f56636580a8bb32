#include "runner/voice_engine/tolvin_asr.h"

#include "runner/voice_engine/asr_decode.h"
#include "runner/voice_engine/engine_values.h"
#include "runner/voice_engine/inference_libraries.h"
#include "runner/voice_engine/model_file_check.h"

#include <QDir>
#include <QStringConverter>
#include <QStringView>

namespace {

constexpr int32_t kMinSampleRate = 1000;
constexpr int32_t kMaxSampleRate = 768000;

// A text that is not valid UTF-8 counts as no text.
QString decodeUtf8Strict(const QByteArray &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(text);
    return decoder.hasError() ? QString() : decoded;
}

bool isSpaceOrBreak(char32_t c)
{
    return QChar::isSpace(c);
}

bool isTagSeparator(char32_t c)
{
    return c == U'.' || c == U'，' || c == U'。' || c == U':' || c == U'：' || c == U' ';
}

bool isLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The code point starting at `at` and how many UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype at, qsizetype *width)
{
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    }
    *width = 1;
    return text[at].unicode();
}

// The code point ending just before `end` and how many UTF-16 units it takes.
char32_t codePointBefore(QStringView text, qsizetype end, qsizetype *width)
{
    if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    }
    *width = 1;
    return text[end - 1].unicode();
}

// Trims, at both ends, every character (whole code point) that `drop` accepts.
template <typename Pred>
QString trimWhere(QStringView text, Pred drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    qsizetype width = 0;
    while (begin < end && drop(codePointAt(text, begin, &width)))
        begin += width;
    while (end > begin && drop(codePointBefore(text, end, &width)))
        end -= width;
    return text.mid(begin, end - begin).toString();
}

} // namespace

TolvinAsr::TolvinAsr(BuildCheck check, ServingFailed servingFailed)
    : m_check(std::move(check))
    , m_servingFailed(std::move(servingFailed))
{
}

TolvinAsr::~TolvinAsr()
{
    release();
}

const QStringList &TolvinAsr::requiredFiles()
{
    static const QStringList files{QStringLiteral("conv_frontend.onnx"), QStringLiteral("encoder.int8.onnx"),
                                   QStringLiteral("decoder.int8.onnx"), QStringLiteral("tokenizer/vocab.json")};
    return files;
}

void TolvinAsr::release()
{
    m_helper.reset();
    m_helperFolder.clear();
    if (m_recognizer) {
        InferenceLibraries::sherpa()->DestroyOfflineRecognizer(m_recognizer);
        m_recognizer = nullptr;
    }
}

QVariantMap TolvinAsr::load(const QString &folder, int32_t threads)
{
    const QDir dir(folder);
    for (const QString &file : requiredFiles()) {
        // No folder at all fails like a folder without the files.
        const ModelFileKind kind = folder.isEmpty() ? ModelFileKind::Missing : modelFileKind(dir.filePath(file));
        if (kind == ModelFileKind::Missing)
            return Err(QStringLiteral("模型文件缺失: ") + file);
        if (kind == ModelFileKind::NotRegular)
            return Err(QStringLiteral("模型文件不是普通文件: ") + file);
    }
    const auto start = EngineClock::now();
    release();
    const auto librariesMissing = [] {
        return Err(QStringLiteral("加载语音库失败: ") + InferenceLibraries::loadError());
    };

    // The library ends the whole process on a model file it cannot use, so
    // a set is first built somewhere that cannot take the window down.
    if (m_check) {
        AsrCheckOutcome outcome = m_check(folder, threads);
        if (!outcome.refusal.isEmpty())
            return InferenceLibraries::sherpa() ? Err(outcome.refusal) : librariesMissing();
        m_helper = std::move(outcome.helper);
    }
    if (m_helper) {
        // The helper serves the set: this process needs no library.
        m_helperFolder = folder;
    } else {
        const SherpaOnnxApi *sherpa = InferenceLibraries::sherpa();
        if (!sherpa)
            return librariesMissing();
        const TolvinAsrConfig config(folder.toStdString(), threads);
        m_recognizer = sherpa->CreateOfflineRecognizer(config.get());
        if (!m_recognizer)
            return Err(asrCreateFailedMessage());
    }

    QVariantMap values;
    values.insert(QStringLiteral("ms"), elapsedMs(start));
    return okReply(values);
}

std::optional<QByteArray> TolvinAsr::decode(const QByteArray &pcm, int32_t rate, const QString &language,
                                            QString *error)
{
    if (!m_helper) { // A recognizer exists, so the library is loaded.
        const std::optional<std::string> text = decodePcmPiece(
            *InferenceLibraries::sherpa(), m_recognizer, {pcm.constData(), size_t(pcm.size())}, rate,
            language.toStdString());
        return text ? std::optional<QByteArray>(QByteArray::fromStdString(*text)) : std::nullopt;
    }
    std::optional<QByteArray> text;
    if (m_helper->decode(pcm, rate, language.toUtf8(), &text))
        return text;
    // The helper died on the set as the check does on a bad one: recognition
    // is unloaded, and the set is checked again before it is used next.
    const QString folder = m_helperFolder;
    release();
    if (m_servingFailed)
        m_servingFailed(folder);
    *error = asrCreateFailedMessage();
    return std::nullopt;
}

QVariantMap TolvinAsr::transcribe(const QByteArray &pcm, int32_t rate, const QString &language)
{
    const qsizetype n = pcm.size() / 2;
    // Checked before anything is allocated: the float copy of the samples and
    // the recognizer's own buffers grow with the audio.
    if (n > maxSamples)
        return Err(QStringLiteral("音频过长: %1 个采样，上限 %2 个").arg(n).arg(maxSamples));
    const auto start = EngineClock::now();
    if (!m_recognizer && !m_helper)
        return Err(QStringLiteral("ASR 未加载"));
    // The library's resampler divides by the rate (0 ends the process with
    // SIGFPE, a negative rate aborts it) and a very low rate blows the audio
    // up by the ratio, so only rates real audio has are let through.
    if (rate < kMinSampleRate || rate > kMaxSampleRate)
        return Err(QStringLiteral("采样率无效: %1").arg(rate));
    QString error;
    const std::optional<QByteArray> raw = decode(pcm, rate, language, &error);
    if (!error.isEmpty())
        return Err(error);
    if (!raw)
        return Err(QStringLiteral("创建 stream 失败"));

    QVariantMap values;
    values.insert(QStringLiteral("text"), cleanRecognizedText(decodeUtf8Strict(*raw)));
    values.insert(QStringLiteral("ms"), elapsedMs(start));
    values.insert(QStringLiteral("audioSec"), double(n) / double(rate));
    return okReply(values);
}

QString cleanRecognizedText(const QString &raw)
{
    static const QString kTag = QStringLiteral("language ");
    const QString text = trimWhere(raw, isSpaceOrBreak);
    if (text.size() <= 8 || !text.startsWith(kTag, Qt::CaseInsensitive))
        return text;

    qsizetype at = kTag.size();
    qsizetype width = 0;
    while (at < text.size() && isLetter(codePointAt(text, at, &width)))
        at += width;
    return trimWhere(QStringView(text).mid(at), isTagSeparator);
}
