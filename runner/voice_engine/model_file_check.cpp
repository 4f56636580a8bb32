#include "runner/voice_engine/model_file_check.h"

#include <QFile>
#include <sys/stat.h>

ModelFileKind modelFileKind(const QString &path)
{
    if (path.isEmpty())
        return ModelFileKind::Missing;
    // stat(2) looks at what a link points to and never opens the file, so a
    // FIFO is told apart without waiting for a writer.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return ModelFileKind::Missing;
    return S_ISREG(info.st_mode) ? ModelFileKind::Regular : ModelFileKind::NotRegular;
}
