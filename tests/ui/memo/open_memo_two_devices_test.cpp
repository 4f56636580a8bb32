#include "app/data/store/notes_db.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/sync_engine.h"
#include "app/sync/sync_service.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/memo/rich_note_editor.h"
#include "app/ui/document/doc_editor.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/device_process.h"
#include "tests/ui/sync_ui_fixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A memo open in the real home screen of this process (device A, with a
// sync engine on loopback) while device B, a child process, edits the same
// memo. After the devices have synced, both hold every word typed on either.
class OpenMemoTwoDevicesTest : public SyncUiFixture {
protected:
    void SetUp() override
    {
        SyncUiFixture::SetUp();
        // Signed requests carry the time: A's clock stands at the real time
        // (and moves only when the test says, so A's autosave waits for it).
        clock.advance(QDateTime::currentMSecsSinceEpoch() - clock.nowMs());
        ASSERT_TRUE(m_otherRoot.isValid());
        other = std::make_unique<DeviceProcess>(m_otherRoot.path());
        engine = std::make_unique<SyncEngine>(db(), u"Device A"_s);
        engine->start(0, QHostAddress::LocalHost);
        peer = trust(other->id(), u"Device B"_s);
        other->call(DeviceProcess::Json{{"cmd", "trust"},
                                        {"peer", db().deviceId().toStdString()},
                                        {"name", "Device A"},
                                        {"secret", peer.secret.toStdString()}});
        home = std::make_unique<DesktopHome>();
        home->resize(1180, 780);
        home->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    }

    void TearDown() override
    {
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.reset();
        other.reset();
        SyncUiFixture::TearDown();
    }

    // One exchange with B, announced to the home screen as the sync service
    // announces data it brought.
    void syncWithB()
    {
        const std::optional<TrustedDevice> device = TestCoro::wait(TrustedDevices::peerById(db(), other->id()));
        ASSERT_TRUE(device);
        TestCoro::wait(engine->syncWith(*device, u"127.0.0.1"_s, other->port()));
        SyncService &sync = SyncService::instance();
        sync.revision.setValue(sync.revision.value() + 1);
    }

    EditorPane *pane() const { return qobject_cast<EditorPane *>(home->editorPane()); }
    MemoEditorPane *memoEditor() const { return qobject_cast<MemoEditorPane *>(pane()->editor()); }

    void openMemo(const QString &uuid)
    {
        DesktopHomeState &state = home->state();
        TestCoro::wait(state.reload(false));
        const std::optional<Note> row = state.lists().visibleNote(uuid);
        ASSERT_TRUE(row);
        state.selectNote(*row);
        ASSERT_TRUE(memoEditor());
    }

    void typeOnA(const QString &text)
    {
        BlockTextField *field = memoEditor()->editor()->textField(0);
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, text);
    }
    QString shownOnA() const { return memoEditor()->editor()->doc().join(true); }
    // Lets A's autosave come due and waits until nothing of the memo waits
    // to be stored.
    void saveOnA(const QString &uuid)
    {
        clock.advance(MemoEditorPane::autosaveDelayMs);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !memoEditor()->autosave().hasPending() && !memoEditor()->autosave().isSaving() &&
                   !pane()->actions()->saveQueue()->pending(uuid);
        }));
    }

    // Memo texts of a device: the memo with uuid first, then the others sorted.
    static QStringList texts(const QList<std::pair<QString, QString>> &memos, const QString &uuid)
    {
        QStringList own;
        QStringList rest;
        for (const auto &[each, text] : memos)
            (each == uuid ? own : rest) << text;
        rest.sort();
        return own + rest;
    }
    QStringList textsOnA(const QString &uuid)
    {
        QList<std::pair<QString, QString>> memos;
        for (const Note &note : TestCoro::wait(db().list())) {
            if (note.kind == NoteKind::Memo)
                memos.append({note.uuid, note.text});
        }
        return texts(memos, uuid);
    }
    QStringList textsOnB(const QString &uuid)
    {
        QList<std::pair<QString, QString>> memos;
        for (const auto &row : other->rows("notes")) {
            if (row.value("kind", std::string()) == "memo" && row["deleted_at"].is_null())
                memos.append({QString::fromStdString(row["uuid"].get<std::string>()),
                              QString::fromStdString(row["text"].get<std::string>())});
        }
        return texts(memos, uuid);
    }

    QTemporaryDir m_otherRoot;
    std::unique_ptr<DeviceProcess> other;
    std::unique_ptr<SyncEngine> engine;
    TrustedDevice peer;
    std::unique_ptr<DesktopHome> home;
};

TEST_F(OpenMemoTwoDevicesTest, BEditsAMemoOpenOnAAndBothDevicesEndWithBothTexts)
{
    struct Case {
        const char *name;
        QString start;     // the memo's text, made on A and synced to B
        bool pendingOnA;   // A has typed and not yet saved when B's edit arrives
        QStringList memos; // on both devices at the end: the memo, then any copy
    };
    const std::vector<Case> cases{
        {"nothing pending on A: A takes B's words and types on", u"First"_s, false, {u"First B2 A3"_s}},
        {"pending edits on A: kept as a conflict copy", u"Second"_s, true, {u"Second B2"_s, u"Second A1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1000);
        const Note memo = TestCoro::wait(db().insert(c.start));
        syncWithB();
        openMemo(memo.uuid);
        if (c.pendingOnA)
            typeOnA(u" A1"_s);

        const QString onB = c.start + u" B2"_s;
        other->call(DeviceProcess::Json{
            {"cmd", "saveMemo"}, {"uuid", memo.uuid.toStdString()}, {"text", onB.toStdString()}});
        syncWithB();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::optional<Note> &selected = home->state().lists().selectedNote();
            return selected && selected->text == onB && !pane()->actions()->saveQueue()->pending(memo.uuid);
        }));
        if (c.pendingOnA) {
            EXPECT_EQ(shownOnA(), c.start + u" A1"_s) << "what A typed stays on screen";
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownOnA() == onB; })) << shownOnA().toStdString();
            typeOnA(u" A3"_s);
        }
        saveOnA(memo.uuid);
        syncWithB();

        auto ofThisCase = [&](const QStringList &all) { return all.filter(QRegularExpression(u"^"_s + c.start)); };
        EXPECT_EQ(ofThisCase(textsOnA(memo.uuid)), c.memos);
        EXPECT_EQ(ofThisCase(textsOnB(memo.uuid)), c.memos);
        // A goes on with what A typed: the memo, or the copy that kept it.
        const QString onA = c.pendingOnA ? c.memos.last() : c.memos.first();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownOnA() == onA; })) << shownOnA().toStdString();
    }
}

// A memo or a document open on A with the caret at the end of A's words
// while B's version of it arrives; A types on without touching the caret.
// Whatever B changed, A's words stay together, on both devices.
TEST_F(OpenMemoTwoDevicesTest, ATypesOnAfterBsVersionArrives)
{
    struct Case {
        const char *name;
        bool doc;
        bool pendingOnA;
    };
    const std::vector<Case> cases{
        {"memo, nothing pending", false, false},
        {"memo, edits pending", false, true},
        {"document, nothing pending", true, false},
        {"document, edits pending", true, true},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tag = u"r%1"_s.arg(++round);
        auto text = [&](const QStringList &lines) {
            return c.doc ? u"# Plan "_s + tag + u"\n\n"_s + lines.join(u'\n') : lines.join(u'\n');
        };
        auto stored = [&](const QString &uuid) {
            const std::optional<Note> note = TestCoro::wait(db().findByUuid(uuid));
            return !note ? QString() : c.doc ? note->content : note->text;
        };
        const QString top = u"top "_s + tag;
        clock.advance(1000);
        const Note note = c.doc ? TestCoro::wait(db().createDoc(text({top, u"mine w1"_s})))
                                : TestCoro::wait(db().insert(text({top, u"mine w1"_s})));
        syncWithB();
        TestCoro::wait(home->state().reload(false));
        const std::optional<Note> row = home->state().lists().visibleNote(note.uuid);
        ASSERT_TRUE(row);
        home->state().selectNote(*row);
        PaneEditor *editor = pane()->editor();
        ASSERT_TRUE(editor);

        // The caret at the end of A's words.
        QWidget *typing = nullptr;
        if (c.doc) {
            auto *doc = qobject_cast<DocEditor *>(editor);
            ASSERT_TRUE(doc);
            doc->setMode(DocMode::Source);
            typing = doc->sourceEditor();
            doc->sourceEditor()->moveCursor(QTextCursor::End);
        } else {
            BlockTextField *field = memoEditor()->editor()->textField(1);
            ASSERT_TRUE(field);
            field->moveCursor(QTextCursor::End);
            typing = field;
        }
        typing->setFocus();
        QTest::keyClicks(typing, u" w2"_s);
        const QString typed = text({top, u"mine w1 w2"_s});
        if (!c.pendingOnA) {
            clock.advance(DocEditor::autosaveDelayMs);
            ASSERT_TRUE(QTest::qWaitFor([&] { return stored(note.uuid) == typed; }));
            syncWithB();
        }

        // B puts a line above A's words, in the version B holds.
        const QString bHolds = c.pendingOnA ? text({top, u"mine w1"_s}) : typed;
        const QString onB = QString(bHolds).replace(top, top + u"\nPEER line"_s);
        if (c.doc) {
            const auto ids = other->sql(u"SELECT id FROM notes WHERE uuid = ?"_s, {note.uuid.toStdString()});
            other->call(DeviceProcess::Json{
                {"cmd", "saveMarkdown"}, {"note", ids.at(0).at("id")}, {"markdown", onB.toStdString()}});
        } else {
            other->call(DeviceProcess::Json{
                {"cmd", "saveMemo"}, {"uuid", note.uuid.toStdString()}, {"text", onB.toStdString()}});
        }
        syncWithB();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(note.uuid) == onB; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane()->actions()->saveQueue()->pending(note.uuid); }));
        auto shown = [&] {
            return c.doc ? qobject_cast<DocEditor *>(pane()->editor())->sourceEditor()->toPlainText() : shownOnA();
        };
        const QString expectedOnScreen = c.pendingOnA ? typed : onB;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == expectedOnScreen; })) << shown().toStdString();

        // A types on where the caret is.
        QWidget *focused = c.doc ? typing : QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClicks(focused, u" w3"_s);
        clock.advance(DocEditor::autosaveDelayMs);
        if (!c.pendingOnA) {
            const QString both = QString(onB).replace(u"mine w1 w2"_s, u"mine w1 w2 w3"_s);
            ASSERT_TRUE(QTest::qWaitFor([&] { return stored(note.uuid) == both; })) << stored(note.uuid).toStdString();
            syncWithB();
            const auto onBNow =
                other->sql(u"SELECT content, text FROM notes WHERE uuid = ?"_s, {note.uuid.toStdString()});
            EXPECT_EQ(QString::fromStdString(onBNow.at(0).at(c.doc ? "content" : "text").get<std::string>()), both);
            continue;
        }
        // A's words went into a copy, whole; the note holds B's version.
        const QString mine = text({top, u"mine w1 w2 w3"_s});
        std::optional<Note> copy;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const Note &each : TestCoro::wait(db().list())) {
                if (each.uuid != note.uuid && (c.doc ? each.content : each.text) == mine)
                    copy = each;
            }
            return copy.has_value();
        }));
        EXPECT_TRUE(copy->title.contains(u"冲突副本"_s)) << copy->title.toStdString();
        EXPECT_EQ(stored(note.uuid), onB);
        syncWithB();
        const auto copyOnB =
            other->sql(u"SELECT content, text, title FROM notes WHERE uuid = ?"_s, {copy->uuid.toStdString()});
        ASSERT_EQ(copyOnB.size(), 1u);
        EXPECT_EQ(QString::fromStdString(copyOnB.at(0).at(c.doc ? "content" : "text").get<std::string>()), mine);
        EXPECT_EQ(QString::fromStdString(copyOnB.at(0).at("title").get<std::string>()), copy->title);
    }
}

} // namespace
