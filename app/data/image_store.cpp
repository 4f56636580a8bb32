/*
 * Creates the images folder of the open store, missing parents included.
 */
#include "app/data/image_store.h"

#include "app/data/notes_db.h"

#include <QDir>

void ImageStore::warmUp()
{
    QDir().mkpath(NotesDb::instance().imagesDir());
}
