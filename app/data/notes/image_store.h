#pragma once

#include "app/common/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Image files by bare name in the "images" folder of the application-support
// folder, video files in its "videos" folder. Notes refer to media by bare
// file name only; a name that could reach outside its folder ("/", "\",
// "..", empty) resolves to nothing and is never written.
//
// The views resolve names while they draw, so the images folder is resolved
// once (warmUp at start-up) and remembered for the life of the process, even
// when it is later removed from outside. Use from the UI thread.
class ImageStore {
public:
    // Resolves and remembers the images folder, creating it when missing.
    // Start-up calls it once the database is open. A failure is not thrown:
    // the folder stays unremembered (pictures show as missing) and the next
    // ensure() tries again.
    static void warmUp();
    // The images folder: the remembered one, else the store's root (the
    // application-support folder) joined with "images", created with its
    // parents and remembered. Error "images-folder" when it cannot be made.
    static Result<QString> ensure();
    // ensure(), then the file of name inside the images folder (it need not
    // exist). Error "invalid-argument" for a name that is not bare.
    static Result<QString> file(const QString &name);
    // The file of name inside the images folder without any disk access;
    // nothing before the folder is remembered or for a name that is not bare.
    static std::optional<QString> fileSync(const QString &name);
    // The file of name inside the videos folder (beside the images folder,
    // never created by resolving); nothing before the images folder is
    // remembered or for a name that is not bare.
    static std::optional<QString> videoFileSync(const QString &name);

    // Writes a picture under name. The bytes reach the final name only
    // whole: a crash or a full disk leaves the old file or none, never part
    // of one, because a picture's presence is judged by its name. A name
    // that holds a link or anything but a regular file is refused (error
    // "not-regular-file"): bytes never land outside the folder. Returns the
    // file's path.
    static Result<QString> writeImage(const QString &name, const QByteArray &bytes);
    // The same for a video; the videos folder is created on the first write.
    static Result<QString> writeVideo(const QString &name, const QByteArray &bytes);

    // Tests only: forgets the remembered folder.
    static void resetForTesting();
};
