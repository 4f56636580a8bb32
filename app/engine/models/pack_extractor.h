#pragma once

#include "app/engine/models/refused_entry.h"
#include "app/engine/models/zip_stream_unpacker.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

// Installing a downloaded model pack into the models folder. A zip pack is
// unpacked into a staging folder beside the packs and moved into place only
// when every entry has been written, so a failed or cancelled unpacking
// leaves no partial pack behind, and files a loaded model still reads are
// replaced by renaming, never rewritten in place. A symbolic link met on the
// way to a destination below the models folder is removed as a link, never
// followed: whatever it points at stays untouched. Runs on a worker thread:
// it touches nothing but the files named. Failures are thrown as AppError;
// those of the models folder itself (it cannot be written) as
// ModelsFolderError. A pack whose own entries cannot all be had at once (a
// file and a folder of the same name) is a broken pack, not a folder
// problem.

// Bounds on what one archive may unpack to.
struct PackLimits {
    qint64 maxBytes = qint64(4) << 30;
    int maxEntries = 20000;
};

// Where entry `name` of pack packId goes under the models folder, or none
// when the entry is skipped: folder-name separators made "/", a leading
// "./" dropped; "merrow_v1" keeps "tts/" and "phonemizer/" and puts a bare
// "model.onnx" at "tts/model.onnx"; "tolvin_v1" puts everything under
// "tolvin/" (once); other packs keep the name. Empty names, macOS resource
// folders ("__MACOSX/") and unsafe names (below) are skipped.
std::optional<QString> mapPackEntry(const QString &packId, const QString &name);

// Why an entry name could write outside the folder it is unpacked into, in
// the interface language: a path component that is exactly "..", an
// absolute path or a drive prefix. None for a safe name; a name that merely
// holds two dots ("notes..txt") is safe.
std::optional<QString> unsafeEntryReason(const QString &name);
bool isUnsafeEntryName(const QString &name);

// What installing an archive pack did.
struct ArchiveInstall {
    // False when cancelled: nothing was installed.
    bool installed = false;
    // Entries left out because they were unsafe (see unsafeEntryReason) or
    // symbolic links; the rest of the pack is installed without them.
    QList<RefusedEntry> refused{};
};

// Unpacks archivePath (a zip) for pack packId and installs it under
// modelsDir. cancelled, when set before the unpacked pack is moved into
// place, stops it; nothing is installed then. An archive whose every entry
// was refused fails with a text naming each refusal. Entries ahead already
// unpacked (while the archive downloaded) are moved in instead of unpacked
// again where they match the archive's directory.
ArchiveInstall installArchivePack(const QString &packId, const QString &archivePath, const QString &modelsDir,
                                  const PackLimits &limits, const std::atomic_bool *cancelled = nullptr,
                                  ZipStreamUnpacker *ahead = nullptr);

// Moves a downloaded single file to target (relative to modelsDir),
// replacing what is there.
void installSingleFilePack(const QString &downloadedPath, const QString &modelsDir, const QString &target);
