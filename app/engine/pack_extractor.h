#pragma once

#include <QString>
#include <atomic>
#include <optional>

// Installing a downloaded model pack into the models folder. A zip pack is
// unpacked into a staging folder beside the packs and moved into place only
// when every entry has been written, so a failed or cancelled unpacking
// leaves no partial pack behind, and files a loaded model still reads are
// replaced by renaming, never rewritten in place. Runs on a worker thread:
// it touches nothing but the files named. Failures are thrown as AppError.

// Bounds on what one archive may unpack to.
struct PackLimits {
    qint64 maxBytes = qint64(4) << 30;
    int maxEntries = 20000;
};

// Where entry `name` of pack packId goes under the models folder, or none
// when the entry is skipped: folder-name separators made "/", a leading
// "./" dropped; "merrow_v1" keeps "tts/" and "phonemizer/" and puts a bare
// "model.onnx" at "tts/model.onnx"; "tolvin_v1" puts everything under
// "tolvin/" (once); other packs keep the name. Empty names and macOS
// resource folders ("__MACOSX/") are skipped.
std::optional<QString> mapPackEntry(const QString &packId, const QString &name);

// An entry name that could write outside the models folder: "..", an
// absolute path or a drive prefix. Such an archive is refused as a whole.
bool isUnsafeEntryName(const QString &name);

// Unpacks archivePath (a zip) for pack packId and installs it under
// modelsDir. cancelled, when set during the unpacking, stops it; nothing is
// installed then and the call returns false. True when installed.
bool installArchivePack(const QString &packId, const QString &archivePath, const QString &modelsDir,
                        const PackLimits &limits, const std::atomic_bool *cancelled = nullptr);

// Moves a downloaded single file to target (relative to modelsDir),
// replacing what is there.
void installSingleFilePack(const QString &downloadedPath, const QString &modelsDir, const QString &target);
