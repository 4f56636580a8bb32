#pragma once

#include <QString>
#include <sys/types.h>

// A folder of our own under the system temporary folder, readable only by
// this user (mode 0700) and named at random (mkdtemp), so that no other local
// user can predict, pre-create or read the files we put there.
//
// It is created on first use. Before each use the folder is checked again:
// when it vanished (a temp cleaner), or the name now holds something that is
// not our folder (a symlink, another owner, other permissions, or a folder
// that is not the one we made), a new folder is made under a fresh random name;
// the old name is never adopted again, and whatever now sits there is left
// alone. Our folder is removed, with whatever is left in it, with this
// object or at the latest when the process exits.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(QString namePrefix);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    // The folder's path, or an empty text when no folder could be made.
    QString path();

private:
    QString m_namePrefix;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
