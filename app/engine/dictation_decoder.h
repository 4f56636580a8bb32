#pragma once

#include "app/engine/asr_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// Dictation decoding: a recording (16-bit signed little-endian mono PCM at
// 16,000 samples a second) is padded when short or cut at quiet points when
// long, sent piece by piece to the recognizer, and the texts are joined.

// One piece of a recording, as sample indices: [start, end).
struct DecodingSegment {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const DecodingSegment &) const = default;
};

// Has the shape of VoiceEngine::transcribe: (pcm, rate, language) -> reply.
using TranscribeFunction =
    std::function<QCoro::Task<QVariantMap>(QByteArray pcm, int rate, std::optional<QString> language)>;

// Recognises one recording. Under 3 s it is framed by 1.5 s of silence on
// each side; over 20 s it is cut by splitForDecoding. Pieces are sent one
// after another with rate 16000 and `language` (passed on unchanged); blank
// texts are skipped, the others trimmed and joined with single spaces, and
// every piece's "ms" is added up. A reply whose "ok" is not true throws
// AppError with that reply's "error" text, dropping the pieces already done;
// channel failures propagate unchanged.
QCoro::Task<AsrResult> transcribePrepared(TranscribeFunction transcribe, QByteArray recording,
                                          std::optional<QString> language);

// Cuts a recording of more than 20 s into pieces of 5 to 20 s: each cut lies
// at the start of the quietest 20 ms window (least sum of squares; the
// earliest among equals) that begins at least 5 s after the piece's start
// and ends within 20 s of it. The pieces follow each other without gaps and
// cover every sample; the last is at most 20 s long.
std::vector<DecodingSegment> splitForDecoding(std::span<const qint16> samples);
