/*
 * Builds proposals and note snapshots from database rows and words the action that a proposal
 * stands for. Both row readers return a plain value rather than a result that can fail, so each
 * column is read leniently. The label then depends on the target and kind that the reader filled
 * in.
 */
#include "app/data/memory/proposal.h"

#include "app/common/tr.h"
#include "app/data/store/row_values.h"

using namespace Qt::StringLiterals;

QString Proposal::opLabel() const
{
    const bool mindMap = kind == NoteKind::Mindmap;
    // Only the stored uuid counts, not whether that note still exists: a proposal labelled as an
    // update creates a new note when its target is gone.
    if (!targetNoteUuid.isEmpty()) {
        return mindMap ? trPair(u"更新导图"_s, u"Update Mind Map"_s) : trPair(u"更新文档"_s, u"Update Article"_s);
    }
    return mindMap ? trPair(u"新建导图"_s, u"New Mind Map"_s) : trPair(u"新建文档"_s, u"New Article"_s);
}

Proposal Proposal::fromRow(const QVariantMap &row)
{
    Proposal proposal;
    proposal.uuid = RowValues::text(row, u"uuid"_s);
    proposal.projectUuid = RowValues::text(row, u"project_uuid"_s);
    proposal.targetNoteUuid = RowValues::text(row, u"target_note_uuid"_s);
    proposal.kind = noteKindFromName(RowValues::text(row, u"kind"_s));
    proposal.title = RowValues::text(row, u"title"_s);
    proposal.summary = RowValues::text(row, u"summary"_s);
    proposal.proposedContent = RowValues::text(row, u"proposed_content"_s);
    proposal.sourceAgent = RowValues::text(row, u"source_agent"_s);
    // A value that is no integer compares unequal to 1, so the flag stays false.
    proposal.setAsMain = RowValues::integer(row.value(u"set_as_main"_s)) == 1;
    return proposal;
}

NoteSnapshot NoteSnapshot::fromRow(const QVariantMap &row)
{
    NoteSnapshot snapshot;
    snapshot.id = RowValues::integer(row.value(u"id"_s)).value_or(0);
    snapshot.noteUuid = RowValues::text(row, u"note_uuid"_s);
    snapshot.kind = noteKindFromName(RowValues::text(row, u"kind"_s));
    snapshot.content = RowValues::text(row, u"content"_s);
    return snapshot;
}
