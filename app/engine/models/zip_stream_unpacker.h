#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// An entry of a zip unpacked while the archive was still arriving.
struct UnpackedAhead {
    // The entry's bytes, in the unpacker's own folder.
    QString path;
    quint32 crc = 0;
    qint64 size = 0;
    qint64 compressedSize = 0;
    int method = 0;
};
// By the entry's name as its local header spells it.
using UnpackedAheadMap = QHash<QByteArray, UnpackedAhead>;

// Unpacks a zip while it is being downloaded, so the network and the
// unpacking overlap: the download appends to the archive file and calls
// grown(); a worker thread follows the file entry by entry through the local
// headers and inflates each entry into a file of its own in a private folder,
// named by a sequence number, never by the entry's name. It decides nothing
// about what is installed: once the archive is whole, installArchivePack()
// reads its central directory as always and takes an entry from here only
// where name, method, sizes and checksum agree, unpacking the rest itself. A
// layout it does not follow (sizes after the data, encryption, zip64,
// another method) simply ends the work ahead. Memory stays at one buffer.
class ZipStreamUnpacker {
public:
    // The private folder goes into folderParent; stop, once set, ends the
    // work (the unpacking of the pack was cancelled).
    ZipStreamUnpacker(QString archivePath, const QString &folderParent, qint64 maxBytes,
                      std::shared_ptr<std::atomic_bool> stop);
    // Stops the worker and removes the folder with whatever is left in it.
    ~ZipStreamUnpacker();
    Q_DISABLE_COPY_MOVE(ZipStreamUnpacker)

    // The archive file now holds size bytes, written and flushed.
    void grown(qint64 size);
    // Nothing more will be written.
    void finish();
    // Waits for the worker to end; what it unpacked. Its files may be
    // moved away; the rest goes with this object.
    UnpackedAheadMap takeEntries();

private:
    void _run();
    // Up to max bytes at the read position, waiting for them to arrive; 0
    // at the end of the archive or when stopped.
    qint64 _readSome(char *into, qint64 max);
    bool _readExact(char *into, qint64 size);
    bool _skip(qint64 size);
    bool _stopped() const;
    void _quit();

    QString m_archivePath;
    QTemporaryDir m_folder;
    qint64 m_maxBytes;
    std::shared_ptr<std::atomic_bool> m_stop;
    class QFile *m_in = nullptr;
    qint64 m_position = 0;

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    qint64 m_available = 0;
    bool m_finished = false;
    std::atomic_bool m_quit{false};

    UnpackedAheadMap m_entries;
    std::thread m_worker;
};
