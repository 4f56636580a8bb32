#pragma once

#include "app/common/fake_clock.h"
#include "app/data/store/notes_db.h"
#include "tests/data/space_test_support.h"

#include <QString>
#include <QStringList>

// A library of 330 notes of every kind written into the open store: tags
// (some with LIKE wildcards, quotes and CJK), pins, notes in nested,
// archived, trashed and never-existing Spaces, trashed rows and purged
// tombstones, and creation times that differ from storage order.
struct ModelLibrary {
    static constexpr int noteCount = 330;

    // top ─ mid ─ leaf; archived ─ archivedChild; trashed (its child lifted
    // to the top level when it went); and a uuid that never was a Space.
    QString top, mid, leaf, archived, archivedChild, trashed, liftedChild, ghost;

    static const QStringList &phrases()
    {
        using namespace Qt::StringLiterals;
        static const QStringList words = {
            u"discount 100% off"_s, u"100 apples"_s,     u"snake_case name"_s, u"snakeXcase name"_s, u"it's late"_s,
            u"its tail"_s,          u"say \"hi\" now"_s, u"back\\slash"_s,     u"Apple pie"_s,       u"APPLE juice"_s,
            u"naïve idea"_s,        u"标签 说明"_s,      u"plain words"_s,     u"under_score"_s,     u"50%_done"_s,
            u"quote ' single"_s,    u"Plain again"_s,
        };
        return words;
    }

    static const QStringList &tagNames()
    {
        using namespace Qt::StringLiterals;
        static const QStringList tags = {u"work"_s, u"Work"_s, u"home"_s, u"a_b"_s, u"a%b"_s, u"标签"_s, u"axb"_s};
        return tags;
    }

    // Writes the library into NotesDb::instance(), moving clock on by 1 ms
    // per note.
    static ModelLibrary build(FakeClock &clock)
    {
        ModelLibrary library;
        library.buildSpaces();
        library.buildNotes(clock);
        return library;
    }

private:
    static NotesDb &db() { return NotesDb::instance(); }

    static Project create(const QString &name, const QString &parent = {})
    {
        return DbTest::wait(db().createProject(name, parent));
    }

    void buildSpaces()
    {
        using namespace Qt::StringLiterals;
        top = create(u"Top"_s).uuid;
        mid = create(u"Mid"_s, top).uuid;
        leaf = create(u"Leaf"_s, mid).uuid;
        archived = create(u"Archived"_s).uuid;
        archivedChild = create(u"ArchivedChild"_s, archived).uuid;
        ProjectUpdate archive;
        archive.status = ProjectStatus::Archived;
        DbTest::wait(db().updateProject(archived, archive));
        trashed = create(u"Trashed"_s).uuid;
        liftedChild = create(u"Lifted"_s, trashed).uuid;
        DbTest::wait(db().deleteProject(trashed));
        ghost = u"never-a-space"_s;
    }

    QString spaceFor(int i) const
    {
        const QStringList spaces = {QString(), top, mid, leaf, archived, archivedChild, trashed, liftedChild, ghost};
        return spaces[(i * 5 + i / 3) % spaces.size()];
    }

    void buildNotes(FakeClock &clock)
    {
        using namespace Qt::StringLiterals;
        const QStringList &words = phrases();
        const QStringList &tags = tagNames();
        for (int i = 0; i < noteCount; ++i) {
            const QString first = words[i % words.size()];
            const QString second = words[(i * 7 + 3) % words.size()];
            QString tagText;
            if (i % 4 != 0)
                tagText = u" #"_s + tags[i % tags.size()];
            if (i % 9 == 0)
                tagText += u" #"_s + tags[(i + 2) % tags.size()];
            const QString space = spaceFor(i);
            const std::optional<QString> project = space.isEmpty() ? std::nullopt : std::optional<QString>(space);
            clock.advance(1);
            Note note;
            switch (i % 3) {
            case 0:
                note = DbTest::wait(
                    db().insert(u"%1 %2\n%3%4"_s.arg(i).arg(first, second, tagText), std::nullopt, project));
                break;
            default: {
                CreateDocOptions options;
                options.kind = i % 3 == 1 ? NoteKind::Doc : NoteKind::Mindmap;
                options.projectUuid = project;
                note = DbTest::wait(
                    db().createDoc(u"# Note %1 %2\n\n- %3%4\n"_s.arg(i).arg(first, second, tagText), options));
                break;
            }
            }
            if (i % 7 == 0)
                DbTest::wait(db().setPinned(note.id, true));
            // Creation order differs from storage order.
            SpaceTest::execute(u"UPDATE notes SET created_at = ? WHERE id = ?"_s,
                               {10000 + (i * 37) % noteCount, note.id});
            if (i % 11 == 5) {
                // In the trash: tag rows exist only for live notes.
                SpaceTest::execute(u"UPDATE notes SET deleted_at = 5000 WHERE id = ?"_s, {note.id});
                SpaceTest::execute(u"DELETE FROM note_tags WHERE note_id = ?"_s, {note.id});
            } else if (i % 23 == 7) {
                SpaceTest::execute(u"UPDATE notes SET deleted_at = 0 WHERE id = ?"_s, {note.id});
                SpaceTest::execute(u"DELETE FROM note_tags WHERE note_id = ?"_s, {note.id});
            }
        }
    }
};
