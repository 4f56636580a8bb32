#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The sync secrets at rest: the group's shared secret and each trusted
// device's pair secret are items of the credential store, never values in
// the database. These calls reach CredentialStore::instance() and turn its
// errors into AppError (the message is the store's, written for the user).
// Call them from the UI thread.
namespace SyncSecrets {

// The item names; the group item cannot collide with a peer's.
QString groupSecretItem();
QString peerSecretItem(const QString &peerId);

// The item's value; empty when there is no item.
QCoro::Task<QString> read(QString item);
// Stores value under item; an empty value deletes the item instead, so an
// empty secret is never kept as if it were one.
QCoro::Task<> write(QString item, QString value);
// Deletes the item; a missing item is fine.
QCoro::Task<> remove(QString item);

} // namespace SyncSecrets
