/*
 * Looks the rules note up by its recorded uuid and, failing that, creates and records a new one.
 */
#include "app/ui/settings/sidebar_rules_note.h"

#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_rows.h"
#include "app/ui/theme/l10n.h"

const QString SidebarRulesNote::metaKey = QStringLiteral("agent_rules_uuid");

QCoro::Task<Note> SidebarRulesNote::ensure(NotesDb &db)
{
    const std::optional<QString> uuid = co_await SyncRows::metaGet(db, metaKey);
    // An empty value counts as none recorded; a uuid missing from the listed notes falls through
    // to creation.
    if (uuid && !uuid->isEmpty()) {
        const QList<Note> live = co_await db.list();
        for (const Note &note : live) {
            if (note.uuid == *uuid)
                co_return note;
        }
    }
    const QString markdown = QString::fromUtf8("# ") + L10n::agentRules() + QString::fromUtf8("\n\n");
    const Note created = co_await db.createDoc(markdown);
    co_await SyncRows::metaSet(db, metaKey, created.uuid);
    co_return created;
}
