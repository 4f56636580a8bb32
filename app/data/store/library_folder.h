#pragma once

#include <QString>
#include <functional>

// The library's files on disk, before the database is opened: the folder and
// its media folders, kept private to the user; the database file and its
// companions ("-wal", "-shm", "-journal"), readable and writable by the user
// alone; and the one-time move of the old "pembry.db" into place.
//
// Modes are only ever narrowed: group and other lose every right, the
// owner's rights stay as they are. Failures to make a folder or to move a
// file throw AppError; a mode that cannot be changed is logged and left.
class LibraryFolder {
public:
    static constexpr const char *legacyFileName = "pembry.db";

    // Creates root and its "audio" folder (0700) when missing, and narrows
    // them and an existing "images" folder.
    static void makePrivate(const QString &root);

    // Creates the database file at path (0600) when missing, so that SQLite
    // gives its companions the same mode; narrows an existing file and the
    // companions it has.
    static void protectDatabaseFiles(const QString &path);

    // Moves root/"pembry.db" to root/fileName once: only while fileName does
    // not exist and the old file does. The companions go first and the main
    // file last, so that a crash between two renames never separates the
    // main file from its write-ahead log: the next start finds the main file
    // still at its old name and finishes the move. afterCompanion runs after
    // each companion's rename (tests stop the move there).
    static void moveLegacyDatabase(const QString &root, const QString &fileName,
                                   const std::function<void()> &afterCompanion = {});
};
