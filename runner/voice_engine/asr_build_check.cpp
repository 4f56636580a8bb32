/*
 * Supplies the fixed text reported when no recognizer could be built.
 */
#include "runner/voice_engine/asr_build_check.h"

QString asrCreateFailedMessage()
{
    return QStringLiteral("SherpaOnnxCreateOfflineRecognizer 返回空（模型或 tokenizer 有问题）");
}
