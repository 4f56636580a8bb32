/*
 * Tells from an entry's stored attributes whether a Unix tool packed it as a symbolic link.
 */
#include "app/common/zip_handles.h"

#include <sys/stat.h>

bool isZipSymlink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // The upper 16 bits hold the Unix file mode; S_IFMT keeps its file type.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}
