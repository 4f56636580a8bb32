#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

// A folder of our own under the system temporary folder, readable only by
// this user (mode 0700) and named at random, so that no other local user can
// predict, pre-create or read the files we put there. It is created on first
// use and made again when something removed it. It is removed, together with
// whatever is left in it, with this object or at the latest when the process
// exits.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(QString namePrefix);
    ~PrivateTempFolder();

    // The folder's path, or an empty text when no folder could be made.
    QString path();

private:
    QString m_namePrefix;
    std::unique_ptr<QTemporaryDir> m_dir;
};
