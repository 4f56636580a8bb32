#pragma once

#include "app/data/store/sqlite_connection.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/memo/rich_note_editor.h"
#include "tests/ui/home_fixture.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

inline void showEnglish(bool english)
{
    AppLocale::instance().setValue(english ? AppLanguage::En : AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

inline QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"HH:mm:ss"_s);
}

// The pane on a real store, shown in a window of its own, with the toasts
// the home state asked for.
class EditorPaneTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        state = std::make_unique<DesktopHomeState>();
        toasts = std::make_unique<QSignalSpy>(state.get(), &DesktopHomeState::toastRequested);
        pane = std::make_unique<EditorPane>(*state);
        pane->resize(900, 600);
        pane->show();
    }
    void TearDown() override
    {
        pane.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        HomeFixture::TearDown();
    }

    // Reloads the lists and opens note (by uuid, with its fresh record).
    void open(const Note &note)
    {
        TestCoro::wait(state->reload(false));
        for (const Note &listed : state->lists().visibleNotes()) {
            if (listed.uuid == note.uuid)
                state->selectNote(listed);
        }
        ASSERT_TRUE(pane->editor());
        ASSERT_EQ(pane->editor()->note().uuid, note.uuid);
    }

    MemoEditorPane *memoEditor() const { return qobject_cast<MemoEditorPane *>(pane->editor()); }
    DocEditor *docEditor() const { return qobject_cast<DocEditor *>(pane->editor()); }
    MindMapEditor *mindMapEditor() const { return qobject_cast<MindMapEditor *>(pane->editor()); }
    // The text editor of the open document or mind map.
    QPlainTextEdit *sourceEditor() const
    {
        if (DocEditor *doc = docEditor())
            return doc->sourceEditor();
        return mindMapEditor()->sourceEditor();
    }
    // The main-document button of the open document or mind map.
    EditorIconButton *mainDocButton() const
    {
        if (DocEditor *doc = docEditor())
            return doc->mainDocButton();
        return mindMapEditor()->mainDocButton();
    }

    // Types text at the end of the open editor: the first block of a memo,
    // the source of a document or mind map.
    void type(const QString &text)
    {
        if (MemoEditorPane *memo = memoEditor()) {
            BlockTextField *field = memo->editor()->textField(0);
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, text);
        } else {
            if (DocEditor *doc = docEditor(); doc && doc->mode() != DocMode::Source && doc->mode() != DocMode::Split)
                doc->setMode(DocMode::Source);
            QPlainTextEdit *source = sourceEditor();
            source->moveCursor(QTextCursor::End);
            const QStringList lines = text.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(source, Qt::Key_Return);
                QTest::keyClicks(source, lines.at(i));
            }
        }
    }

    // Makes the store refuse every write, or take them again. The file's
    // permissions would not do: the connection is open already and SQLite
    // checks them only when it opens the file. query_only makes SQLite
    // itself refuse each write statement with SQLITE_READONLY, so the save
    // fails where a store that cannot write fails, inside the statement.
    void setReadOnly(bool readOnly)
    {
        const QString pragma = readOnly ? u"PRAGMA query_only = ON"_s : u"PRAGMA query_only = OFF"_s;
        auto job = [pragma](SqliteConnection &connection) { connection.execute(pragma); };
        TestCoro::wait(db().run(std::move(job)));
    }

    Note stored(const QString &uuid) { return *TestCoro::wait(db().findByUuid(uuid)); }
    // What the note holds: a memo's text, else its Markdown.
    QString storedText(const QString &uuid)
    {
        const Note note = stored(uuid);
        return note.kind == NoteKind::Memo ? note.text : note.content;
    }
    QString status() const { return pane->editor()->statusText(); }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &args : *toasts)
            texts << args.at(0).toString();
        return texts;
    }
    // Until the async work started by a click or a timer has come through.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 30000); }

    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<QSignalSpy> toasts;
    std::unique_ptr<EditorPane> pane;
};
