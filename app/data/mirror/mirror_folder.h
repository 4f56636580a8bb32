#pragma once

#include "app/common/result.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <memory>
#include <optional>

// One folder of the Markdown mirror, held open by its descriptor. Every
// operation names an entry directly inside it, and none follows a symbolic
// link: a folder is opened only when it is a real folder, a link is read as
// unreadable, written over as a plain entry and never deleted through. So
// nothing a peer, an agent or the user places in the tree (a name with
// "../", a link to elsewhere) makes the mirror write or delete outside it.
//
// The tree is private to the user, like the library: folders are made 0700
// and files 0600, and a folder opened as a child or a file checked with
// holds() loses every right of group and other it still has (older mirrors
// made them 0755 and 0644), at no cost beyond the status already read.
//
// Usable from any thread; one object from one thread at a time.
//
// Errors carry a code: "not-a-folder" (the entry is a link or a file),
// "missing" (absent and not to be created) or "failed" (any other cause,
// named in the message).
class MirrorFolder {
public:
    enum class Missing { Create, Fail };

    // The folder at path as given (links on the way to it are followed: it is
    // the user's home, not part of the tree; its mode is left alone).
    static Result<MirrorFolder> openPath(const QString &path);

    // The folder name directly inside this one, made first when missing and
    // asked to; a link or a file in its place is refused.
    Result<MirrorFolder> child(const QString &name, Missing missing) const;

    // Whether an entry of any type, a link included, has that name.
    bool hasEntry(const QString &name) const;

    // The raw names of the regular files whose name ends with ".md" (links,
    // folders and other entries left out).
    Result<QByteArrayList> markdownFiles() const;

    // Removes the regular file rawName; false when it is no longer one or
    // cannot be removed (a link is never removed).
    bool removeFile(const QByteArray &rawName) const;

    // Whether the regular file name holds exactly bytes. False when it is
    // missing, a link, not a regular file or unreadable. A regular file found
    // there is narrowed to its owner's rights, whatever it holds.
    bool holds(const QString &name, const QByteArray &bytes) const;

    // Writes bytes under name so that a reader sees the old entry or the whole
    // new file, never part of one: the bytes go to a new hidden file in this
    // folder, made 0600, that is then renamed over name. A link under name is replaced,
    // never written through. Not flushed to disk one by one: the mirror is
    // written again from the database whenever it differs.
    Result<void> write(const QString &name, const QByteArray &bytes) const;

    const QString &path() const { return m_path; }

private:
    class Descriptor;

    MirrorFolder(std::shared_ptr<Descriptor> fd, QString path);

    int fd() const;

    std::shared_ptr<Descriptor> m_fd;
    QString m_path;
};
