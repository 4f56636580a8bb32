#include "bench/frontend/espeak_phonemes.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

EspeakPhonemes::EspeakPhonemes(const char *voice)
{
    // Synchronous output with no callback: nothing is synthesised unless
    // asked, and TextToPhonemes never asks.
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0) {
        m_error = QStringLiteral("espeak_Initialize failed (is espeak-ng-data installed?)");
        return;
    }
    if (espeak_SetVoiceByName(voice) != EE_OK) {
        m_error = QStringLiteral("espeak_SetVoiceByName(%1) failed").arg(QString::fromLatin1(voice));
        espeak_Terminate();
        return;
    }
    m_ok = true;
}

EspeakPhonemes::~EspeakPhonemes()
{
    if (m_ok)
        espeak_Terminate();
}

qsizetype EspeakPhonemes::phonemize(const QByteArray &utf8) const
{
    if (!m_ok)
        return 0;
    // The library advances the pointer clause by clause and sets it to null
    // at the end of the text.
    const void *position = utf8.constData();
    qsizetype written = 0;
    while (position) {
        const char *phonemes = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0);
        if (phonemes)
            written += qsizetype(std::strlen(phonemes));
    }
    return written;
}
