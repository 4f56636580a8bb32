#pragma once

#include "app/common/app_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The credential store could not read, keep or delete a sync secret (the
// keyring is locked, missing or refuses). The message is the store's,
// written for the user.
class SecretStoreError : public AppError {
public:
    using AppError::AppError;
};

// The sync secrets at rest: the group's shared secret and each trusted
// device's pair secret are items of the credential store, never values in
// the database. These calls reach CredentialStore::instance() and turn its
// errors into SecretStoreError. Call them from the UI thread.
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
// Stores a throw-away item and deletes it again: whether the store takes
// secrets now (a locked keyring asks to be unlocked here).
QCoro::Task<> checkWritable();

} // namespace SyncSecrets
