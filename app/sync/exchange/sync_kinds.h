#pragma once

#include "app/sync/exchange/wire_json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// The five synchronised row kinds with everything the wire and the store
// need of each: the keys of the manifest, of the give, need and accepted
// lists, the table, how rows are read and fingerprinted, how versions are
// told apart.
struct SyncKind {
    const char *rowsKey;     // manifest and push: "notes", "projects", ...
    const char *giveKey;     // manifest answer: "give", "give_projects", ...
    const char *needKey;     // manifest answer: "need", "need_projects", ...
    const char *acceptedKey; // push answer: "accepted", "accepted_projects", ...
    const QStringList &(*wireKeys)();
    const QString *table; // as SyncNames names it
    QCoro::Task<QList<QVariantMap>> (*allRows)(NotesDb &);
    QCoro::Task<std::optional<QVariantMap>> (*rowByUuid)(NotesDb &, QString);
    QString (*fingerprint)(const QVariantMap &);
    // Whether rows carry a clock text ("hlc"), which tells their versions
    // apart and is recorded as exchanged; annotations have none and are
    // told apart by "updated_at".
    bool hasClock;
};

namespace SyncKinds {

enum Index { Notes = 0, Projects, Scenes, Items, Annotations };

// In the order rows are pushed and listed: notes, Spaces, memory scenes,
// memory cards, annotations.
const std::array<SyncKind, 5> &all();
inline const SyncKind &of(Index index)
{
    return all()[index];
}
// The order in which received rows are applied: containers before what
// they hold.
inline constexpr std::array<Index, 5> applyOrder = {Projects, Scenes, Items, Notes, Annotations};

// Rows of each kind, by Index.
using RowsByKind = std::array<QList<QVariantMap>, 5>;
// The rows of every kind's list in a message: listKey is &SyncKind::giveKey
// for a manifest answer, &SyncKind::rowsKey for a push. Absent lists are
// empty; a row that is no object throws WireJson::Invalid.
RowsByKind rowsIn(const WireJson::Json &message, const char *SyncKind::*listKey);

} // namespace SyncKinds
