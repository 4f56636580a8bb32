#pragma once

#include <memory>
#include <zip.h>

// An open archive and an open entry of one, closed when they go: an
// archive opened for reading is discarded, never written back.
struct ZipArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipEntryCloser {
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipEntryCloser>;

// The entry was stored as a symbolic link (by a Unix zip tool): unpacked,
// it could point anywhere.
bool isZipSymlink(zip_t *archive, zip_uint64_t index);
