#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// The conflict copies the sync made on this device: when another device's
// version of a note replaced one that held edits made here and never
// exchanged, the version of this device was kept as a new note (the copy).
// An editor that shows that version goes on with the copy, and the home
// screen tells the user where the edits went. Process-wide; UI thread only.
class KeptCopies : public QObject {
    Q_OBJECT
public:
    static KeptCopies &instance();

    // The sync kept note's version as copy, titled copyTitle.
    void record(const QString &noteUuid, const QString &copyUuid, const QString &copyTitle);
    // The latest copy kept of note, none when no copy was kept since the
    // last take; forgets it.
    std::optional<QString> take(const QString &noteUuid);

Q_SIGNALS:
    void kept(const QString &noteUuid, const QString &copyUuid, const QString &copyTitle);

private:
    using QObject::QObject;

    QHash<QString, QString> m_copyOf;
};
