/*
 * Judges a name by its characters alone, without touching the disk.
 */
#include "app/common/bare_file_name.h"

bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == u".")
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    // Refuses "a..b" too.
    return !name.contains(u"..");
}
