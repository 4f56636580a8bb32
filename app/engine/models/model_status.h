#pragma once

#include <QString>
#include <optional>

// What is installed in the models folder. Read-aloud needs ttsReady and
// lexiconReady; dictation needs asrReady.
struct ModelStatus {
    // "tolvin" holds conv_frontend.onnx, encoder.int8.onnx, decoder.int8.onnx
    // and tokenizer/vocab.json, each a file.
    bool asrReady = false;
    // Total size of the regular files anywhere under "tolvin"; 0 when it is
    // missing or cannot be walked.
    qint64 asrBytes = 0;
    // "tts/model.onnx" is a file.
    bool ttsReady = false;
    qint64 ttsBytes = 0;
    // "phonemizer/lexicon.tsv" is a file.
    bool lexiconReady = false;
    // Set when no models folder could be chosen (the reason, for the user):
    // nothing is installed then, but downloading cannot help either until
    // the folder is fixed.
    std::optional<QString> folderProblem{};

    bool operator==(const ModelStatus &) const = default;
};
