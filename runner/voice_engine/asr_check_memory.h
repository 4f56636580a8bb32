#pragma once

#include "runner/voice_engine/asr_build_check.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The check helper (asr_build_check.h) keeps a process of its own beside
// the program's for as long as it serves. Its verdict depends only on the
// files it read, so a set that built once is remembered and the helper is
// not run for it again: from the next start on, the set is built in the
// program.
//
// A set is known by a fingerprint of everything the verdict rests on: every
// regular file of the folder (its path in the folder, size, modification time
// and an XXH3 hash of its content), the thread count, and the helper and the
// speech libraries beside it that gave the verdict (path, size, modification
// time). Any change, a model file rewritten in place with its old size and
// time included, gives another fingerprint, and the set is checked again.
// Only sets that built are remembered: a refused set is asked about each
// time, and so is a set whose helper died while serving.
class AsrCheckMemory {
public:
    // `file` holds the remembered sets; `program` is the check helper.
    AsrCheckMemory(QString file, QString program);

    // The file in the application's data folder, where the library lives.
    static QString defaultFile();

    // The set's fingerprint as it is now; none when a file cannot be read.
    std::optional<QByteArray> fingerprint(const QString &folder, int32_t threads) const;
    // The files' names, sizes and times without their contents: cheap, and
    // enough to tell that nothing was written to the set between two moments.
    std::optional<QByteArray> identity(const QString &folder, int32_t threads) const;
    // The fingerprint of the set when it built, if any verdict about the
    // folder is kept, current or not.
    std::optional<QByteArray> remembered(const QString &folder) const;
    // A failure to write only means the set is checked again next time.
    void rememberBuilds(const QString &folder, const QByteArray &fingerprint) const;
    // Drops the verdict about the folder: it is checked again next time,
    // like a set never seen.
    void forget(const QString &folder) const;

private:
    std::optional<QByteArray> describe(const QString &folder, int32_t threads, bool contents) const;

    QString m_file;
    QString m_program;
};

// The engine's check: a set whose fingerprint is remembered is known to
// build; any other is started in the helper, whose success the outcome's
// `rememberVerdict` keeps when no file of the set changed from before the
// helper started until it runs.
AsrCheckOutcome checkAsrBuildsOnce(const AsrCheckMemory &memory, const QString &program, const QString &folder,
                                   int32_t threads);
