#pragma once

#include "app/common/result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

enum class ParentFolders {
    MustExist, // a missing folder is an error ("write-failed")
    Create,    // missing folders on the way are created first
};

// Writes bytes to path so that the file under that name is always either the
// old content or the whole new content, even after a crash or a full disk:
// the bytes go to a temporary file in the same folder, which is flushed to
// disk and then renamed over path. On failure the old file is untouched and
// no temporary file is left behind.
//
// Parent folders are not created unless asked, so a typo in a path (or a
// folder the user removed) fails loudly instead of growing a new tree.
// A new file gets the usual permissions; an existing file keeps its own.
// Given permissions are set on the temporary file before it takes the
// name, so the content is never readable under wider ones.
// Errors: code "write-failed" with a message naming the path.
Result<void> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                 ParentFolders parents = ParentFolders::MustExist,
                                 std::optional<QFileDevice::Permissions> permissions = std::nullopt);
