#pragma once

#include "app/common/folder_writer.h"
#include "app/common/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

// An existing regular Markdown file inside a workspace folder, opened to be
// replaced. Nothing on the way may lead out of the folder: the file's own
// folder, with every symbolic link resolved, must be the workspace folder
// (links resolved) or lie inside it, and the file itself is opened through
// that folder without following a link, so a link planted at its name is
// refused rather than written through.
class WorkspaceFile {
public:
    // Whether name ends with ".md" or ".markdown", in any case.
    static bool isMarkdownName(const QString &name);

    // The file at path for replacing, with its current bytes; nothing (and
    // the reason logged) when path is not absolute and clean, not a Markdown
    // name, outside folder, missing, a symbolic link, not a regular file or
    // unreadable.
    static std::optional<WorkspaceFile> open(const QString &folder, const QString &path);

    // The file's content when it was opened.
    const QByteArray &bytes() const { return m_bytes; }

    // Replaces the file as a whole, through the folder it was opened in: the
    // name holds the old content or the whole new one, with its permission
    // bits kept. Errors: code "write-failed" with a message naming the path;
    // "not-regular-file" when a link or anything but a file took the name
    // meanwhile.
    Result<void> replace(const QByteArray &bytes);

private:
    WorkspaceFile(FolderWriter folder, QString path, QByteArray bytes);

    FolderWriter m_folder; // the file's folder, opened
    QString m_path;
    QByteArray m_bytes;
};
