#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The check helper (asr_build_check.h) costs a whole second load of the
// recognizer. Its verdict depends only on the files it read, so a set that
// built once is remembered and the helper is not run for it again: from the
// second start on, the set is loaded once.
//
// A set is known by a fingerprint of everything the verdict rests on: every
// regular file of the folder (its path in the folder, size, modification time
// and an XXH3 hash of its content), the thread count, and the helper and the
// speech libraries beside it that gave the verdict (path, size, modification
// time). Any change, a model file rewritten in place with its old size and
// time included, gives another fingerprint, and the set is checked again.
// Only sets that built are remembered: a refused set is asked about each time.
class AsrCheckMemory {
public:
    // `file` holds the remembered sets; `program` is the check helper.
    AsrCheckMemory(QString file, QString program);

    // The file in the application's data folder, where the library lives.
    static QString defaultFile();

    // The set's fingerprint as it is now; none when a file cannot be read.
    std::optional<QByteArray> fingerprint(const QString &folder, int32_t threads) const;
    bool knownToBuild(const QString &folder, const QByteArray &fingerprint) const;
    // A failure to write only means the set is checked again next time.
    void rememberBuilds(const QString &folder, const QByteArray &fingerprint) const;

private:
    QString m_file;
    QString m_program;
};

// The engine's check: nothing when the set's fingerprint is remembered, else
// the helper, whose success is remembered when the files did not change while
// it read them. Answers like checkAsrBuildsInHelper.
QString checkAsrBuildsOnce(const AsrCheckMemory &memory, const QString &program, const QString &folder,
                           int32_t threads);
