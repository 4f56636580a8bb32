/*
 * Runs the review of proposed note changes against a real database, from the pending row to the
 * stored note. Rows are inserted through a second connection, the dialog loads them through the
 * store, and the tests select, apply or dismiss and then read back the notes and what is still
 * pending. The dialog works asynchronously, so each step is awaited or the event loop is run until
 * the dialog is idle or finished. What was merged last, and the snapshot taken before it, come out
 * in the dialog's result, which the home uses for its undo bar.
 */
#include "app/data/memory/proposal_store.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/proposals/proposal_review_dialog.h"
#include "app/ui/proposals/proposal_review_opener.h"
#include "app/ui/proposals/line_diff_view.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "tests/ui/editor_pane_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// The defaults describe a valid document proposal, so a test names just the fields it cares about.
// An empty targetNoteUuid stands for a new note; otherwise the proposal changes that note.
struct ProposalRow {
    QString uuid;
    QString targetNoteUuid{};
    NoteKind kind = NoteKind::Doc;
    QString title = u"Plan"_s;
    QString content = u"# Plan\n\nnew line"_s;
    QString projectUuid{};
    QString summary{};
    QString agent = u"claude"_s;
};

// The review on a real store: proposals are written into the database file
// the way the agents' script writes them, from another connection.
class ProposalReviewTest : public EditorPaneTest {
protected:
    void addProposal(const ProposalRow &row)
    {
        // Gives each row a later created_at than the one before. The list is ordered newest first,
        // so the proposal added last comes out on top, and the tests rely on that order.
        clock.advance(1000);
        SqliteConnection file;
        file.openFile(QDir(m_dir.path()).filePath(u"tessaline.db"_s));
        file.execute(u"INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                     u"proposed_content, source_agent, set_as_main, status, created_at) "
                     u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 'pending', ?)"_s,
                     {row.uuid, row.projectUuid, row.targetNoteUuid, noteKindName(row.kind), row.title, row.summary,
                      row.content, row.agent, clock.nowMs()});
    }

    // Asks the store afresh instead of the dialog, so it shows what is really saved, for all
    // projects, newest first.
    QStringList pending()
    {
        QStringList uuids;
        for (const Proposal &proposal : TestCoro::wait(ProposalStore::listProposals(db())))
            uuids.append(proposal.uuid);
        return uuids;
    }

    // A dialog over the pane, loaded (or closed when nothing is pending).
    std::unique_ptr<ProposalReviewDialog> openDialog(std::optional<QString> name = std::nullopt,
                                                     std::optional<QString> uuid = std::nullopt)
    {
        auto dialog = std::make_unique<ProposalReviewDialog>(std::move(name), std::move(uuid), db(), pane.get());
        // The spy is attached before show() because a dialog with nothing to review may finish
        // while it loads. Each call replaces the spy, so `finished` speaks for the dialog opened
        // last.
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        dialog->show();
        // Either outcome ends the wait; a dialog that closed itself need not be waited for as
        // loaded.
        EXPECT_TRUE(settle([&] { return !dialog->isLoading() || !finished->isEmpty(); }));
        return dialog;
    }

    // Applying and reloading are separate phases, so both flags have to be down before the list
    // and the selection can be trusted.
    static bool idle(ProposalReviewDialog &dialog)
    {
        return settle([&] { return !dialog.isBusy() && !dialog.isLoading(); });
    }

    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(ProposalReviewTest, NothingPendingClosesAtOnceWithAnEmptyRecord)
{
    auto dialog = openDialog();
    ASSERT_EQ(finished->size(), 1);
    EXPECT_EQ(finished->first().first().toInt(), QDialog::Accepted);
    // The result is present but its fields are empty. That differs from a dialog still open, whose
    // result is missing altogether.
    ASSERT_TRUE(dialog->result());
    EXPECT_FALSE(dialog->result()->lastMergedNote);
    EXPECT_FALSE(dialog->result()->lastSnapshot);
}

TEST_F(ProposalReviewTest, ListsNewestFirstWithTitlesViewsAndDismissAllOnlyForMany)
{
    showEnglish(true);
    const Project space = this->space(u"Garden"_s);
    const Note target = doc(u"# Plan\n\nold line"_s, space.uuid);
    addProposal({u"p-new"_s, {}, NoteKind::Doc, QString(), u"# Fresh"_s, space.uuid, u"A new page"_s, QString()});
    addProposal({u"p-map"_s, {}, NoteKind::Mindmap, u"Map"_s, u"# Root\n\n- a\n- b"_s, space.uuid});
    addProposal({u"p-change"_s, target.uuid, NoteKind::Doc, u"Plan"_s, u"# Plan\n\nnew line"_s, space.uuid});
    addProposal({u"elsewhere"_s, {}, NoteKind::Doc, u"Other"_s, u"x"_s});

    auto dialog = openDialog(space.name, space.uuid);
    // Four rows are pending, but the one without a project is left out because the dialog was
    // opened for this space.
    ASSERT_EQ(dialog->proposals().size(), 3);
    EXPECT_EQ(dialog->titleLabel()->text(), u"Garden · Pending Proposals (3)"_s);
    EXPECT_TRUE(dialog->dismissAllButton()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->closeButton()->toolTip(), u"Close"_s);

    // The newest, a change of an existing note, opens in the line diff.
    ASSERT_EQ(dialog->selected()->uuid, u"p-change"_s);
    EXPECT_EQ(dialog->view(), ProposalReviewDialog::ReviewView::Diff);
    EXPECT_EQ(dialog->currentText(), u"# Plan\n\nold line"_s);
    auto *diff = qobject_cast<LineDiffView *>(dialog->detailBody());
    ASSERT_TRUE(diff);
    QStringList rows;
    for (int i = 0; i < diff->model()->rowCount(); ++i)
        rows << diff->model()->index(i, 0).data().toString();
    // Each row starts with a sign and a space: two spaces for an unchanged line, then the removed
    // line ahead of the added one. The blank line between heading and body is a row of its own.
    EXPECT_EQ(rows, QStringList({u"  # Plan"_s, u"  "_s, u"− old line"_s, u"+ new line"_s}));
    EXPECT_TRUE(dialog->viewSwitcher()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->tabs().first()->text(), u"Preview"_s);
    EXPECT_EQ(dialog->footerHint()->text(),
              u"A snapshot is saved automatically before applying — undo anytime"_s);
    dialog->tabs().first()->click();
    // The preview is searched for inside the body, while the diff above is the body itself.
    EXPECT_TRUE(dialog->detailBody()->findChild<MarkdownView *>());

    // A new mind map: its map, no switcher.
    TestCoro::wait(dialog->select(dialog->proposals().at(1)));
    EXPECT_EQ(dialog->view(), ProposalReviewDialog::ReviewView::Visual);
    EXPECT_TRUE(qobject_cast<MindMapView *>(dialog->detailBody()));
    EXPECT_FALSE(dialog->viewSwitcher()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->footerHint()->text(), u"Will create a new note and include it in sync"_s);

    // Untitled and without agent: the card shows neither an empty name nor
    // an empty title.
    TestCoro::wait(dialog->select(dialog->proposals().at(2)));
    // Widgets handed to deleteLater() stay in the tree until this event is handled. Handling it
    // now keeps outdated labels out of the search below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dialog->cards().size(), 3);
    QStringList texts;
    for (QLabel *label : dialog->cards().at(2)->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList({u"New Article"_s, u"(Untitled)"_s, u"A new page"_s}));
}

// The rows of the line diff are drawn on their kind's colour in both themes:
// a removed line on the danger background, an added one on the green of code
// strings at 14 %, an unchanged one on nothing.
TEST_F(ProposalReviewTest, DiffRowsShowTheirKindsBackgroundInBothThemes)
{
    const Note target = doc(u"same\nold"_s);
    addProposal({u"p1"_s, target.uuid, NoteKind::Doc, u"Plan"_s, u"same\nnew"_s});
    // Lays a translucent colour over an opaque one, channel by channel: at 14 % a channel of 0
    // over 255 gives about 219. This is the colour the painted row should have.
    const auto over = [](const QColor &top, const QColor &base) {
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                                float(top.greenF() * a + base.greenF() * (1 - a)),
                                float(top.blueF() * a + base.blueF() * (1 - a)));
    };
    // Three steps per channel are allowed, because painting rounds differently from the
    // calculation above.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        SCOPED_TRACE(brightness == Brightness::Light ? "light" : "dark");
        // The theme is set before the dialog is built, and each theme gets a new dialog. Nothing
        // is applied, so the proposal is still pending the second time.
        Pal::setBrightness(brightness);
        auto dialog = openDialog();
        auto *diff = qobject_cast<LineDiffView *>(dialog->detailBody());
        ASSERT_TRUE(diff);
        ASSERT_EQ(diff->model()->rowCount(), 3);
        QCoreApplication::processEvents();
        const QColor base = Pal::sheet();
        QWidget *rows = diff->viewport();
        QImage image(rows->size(), QImage::Format_ARGB32_Premultiplied);
        // The sheet colour lies beneath the rows, so an unchanged row that paints no background
        // leaves exactly this colour.
        image.fill(base);
        rows->render(&image);
        // Right of the text, in the middle of each row.
        const auto rowPixel = [&](int row) {
            const QRect rect = diff->visualRect(diff->model()->index(row, 0));
            return image.pixelColor(rows->width() - 4, rect.center().y());
        };
        EXPECT_TRUE(near(rowPixel(0), base)) << rowPixel(0).name().toStdString();
        EXPECT_TRUE(near(rowPixel(1), over(Pal::dangerBg(), base))) << rowPixel(1).name().toStdString();
        QColor green = Pal::codeString();
        green.setAlphaF(0.14f);
        EXPECT_TRUE(near(rowPixel(2), over(green, base))) << rowPixel(2).name().toStdString();
        // Without this, a green too faint to see could pass the comparison above within its
        // tolerance.
        EXPECT_FALSE(near(rowPixel(2), base)) << "the green shows";
    }
}

TEST_F(ProposalReviewTest, ApplyingAChangeReturnsTheNoteAndItsSnapshot)
{
    const Note target = doc(u"# Plan\n\nold line"_s);
    addProposal({u"p1"_s, target.uuid});
    auto dialog = openDialog();
    // The row's default text replaces "old line", so the stored note and the snapshot must hold
    // different texts afterwards.
    TestCoro::wait(dialog->apply());
    ASSERT_EQ(finished->size(), 1) << "the only proposal applied: nothing left to review";
    const std::optional<ProposalReviewResult> &result = dialog->result();
    ASSERT_TRUE(result && result->lastMergedNote && result->lastSnapshot);
    EXPECT_EQ(result->lastMergedNote->uuid, target.uuid);
    EXPECT_EQ(storedText(target.uuid), u"# Plan\n\nnew line"_s);
    // The snapshot holds the text from before the merge; undo depends on that.
    EXPECT_EQ(result->lastSnapshot->content, u"# Plan\n\nold line"_s);
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(ProposalReviewTest, ApplyingANewDocumentTwiceQuicklyCreatesItOnce)
{
    addProposal({u"p1"_s, {}, NoteKind::Doc, u"Fresh"_s, u"# Fresh\n\nbody"_s});
    addProposal({u"p0"_s, {}, NoteKind::Doc, u"Newer"_s, u"# Newer"_s});
    auto dialog = openDialog();
    ASSERT_EQ(dialog->selected()->uuid, u"p0"_s) << "the newest comes first";
    // Selects the older proposal, so that the test also shows that apply() takes the selected one
    // and not the first in the list.
    TestCoro::wait(dialog->select(dialog->proposals().at(1)));
    const int notesBefore = TestCoro::wait(db().list()).size();

    // The call runs until its first wait and returns with the work unfinished, which is why the
    // busy state can be seen here.
    QCoro::Task<> first = dialog->apply();
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    EXPECT_FALSE(dialog->dismissButton()->isEnabled());
    // The second call arrives while the first is under way and must come back without creating
    // anything. The first task is awaited after it, so both are over before the notes are counted.
    TestCoro::wait(dialog->apply());
    TestCoro::wait(std::move(first));
    ASSERT_TRUE(idle(*dialog));

    EXPECT_EQ(TestCoro::wait(db().list()).size(), notesBefore + 1);
    EXPECT_EQ(pending(), QStringList({u"p0"_s}));
    EXPECT_TRUE(dialog->applyButton()->isEnabled());
    EXPECT_EQ(dialog->selected()->uuid, u"p0"_s) << "the remaining proposal is shown";
    // Another proposal is left, so the dialog does not finish by itself. Closing it by hand must
    // still hand over the note merged earlier.
    dialog->closeButton()->click();
    ASSERT_TRUE(dialog->result() && dialog->result()->lastMergedNote);
    EXPECT_EQ(dialog->result()->lastMergedNote->title, u"Fresh"_s);
    EXPECT_FALSE(dialog->result()->lastSnapshot) << "a created note has no snapshot";
}

TEST_F(ProposalReviewTest, AFailedStepLeavesTheDialogUsable)
{
    addProposal({u"p1"_s});
    // Two proposals, so that the button for dismissing all is there to be checked.
    addProposal({u"p2"_s});
    auto dialog = openDialog();
    setReadOnly(true);
    // Runs the three actions through member pointers against a store that refuses writes. After
    // each one the dialog must be idle, enabled and still open, or the next action could not be
    // tried.
    for (auto step : {&ProposalReviewDialog::apply, &ProposalReviewDialog::dismiss,
                      &ProposalReviewDialog::dismissAll}) {
        TestCoro::wait((dialog.get()->*step)());
        EXPECT_FALSE(dialog->isBusy());
        EXPECT_TRUE(dialog->applyButton()->isEnabled());
        EXPECT_TRUE(dialog->dismissAllButton()->isEnabled());
        EXPECT_TRUE(finished->isEmpty());
    }
    // The bar shows the latest failure, here that of dismissAll(), the last in the loop. Applying
    // has a message of its own, checked below.
    EXPECT_TRUE(dialog->snackBar()->message().startsWith(u"忽略失败："_s)) << dialog->snackBar()->message().toStdString();
    EXPECT_EQ(pending().size(), 2);

    TestCoro::wait(dialog->apply());
    EXPECT_TRUE(dialog->snackBar()->message().startsWith(u"合入失败："_s));
    // A failed apply leaves no result behind, so nothing is reported as merged.
    EXPECT_FALSE(dialog->result());

    setReadOnly(false);
    // The selection survived the failures: the same dialog goes on without being reopened.
    TestCoro::wait(dialog->apply());
    ASSERT_TRUE(idle(*dialog));
    EXPECT_EQ(pending().size(), 1) << "the same proposal applies once the store takes writes again";
}

TEST_F(ProposalReviewTest, DismissAllClosesAndKeepsAnEarlierApply)
{
    const Project space = this->space(u"S"_s);
    for (const QString &uuid : {u"a"_s, u"b"_s, u"c"_s})
        addProposal({uuid, {}, NoteKind::Doc, uuid, u"# "_s + uuid, space.uuid});
    auto dialog = openDialog(space.name, space.uuid);
    // Applies "c", the newest and therefore the one selected. Its title serves as the proof at the
    // end that the later dismissal did not wipe the result.
    TestCoro::wait(dialog->apply());
    ASSERT_TRUE(idle(*dialog));
    ASSERT_EQ(dialog->proposals().size(), 2);
    // One more arrives while the dialog is open: it goes with the rest.
    addProposal({u"late"_s, {}, NoteKind::Doc, u"late"_s, u"x"_s, space.uuid});
    // The dialog's list still holds two entries, since it was loaded before "late" was added. All
    // three must go, so dismissing cannot be limited to the cards on show.
    dialog->dismissAllButton()->click();
    ASSERT_TRUE(settle([&] { return !finished->isEmpty(); }));
    EXPECT_TRUE(pending().isEmpty());
    ASSERT_TRUE(dialog->result() && dialog->result()->lastMergedNote);
    EXPECT_EQ(dialog->result()->lastMergedNote->title, u"c"_s);

    // With one proposal left there is nothing to dismiss "all" of.
    addProposal({u"one"_s});
    // Opened without a project, so it finds the proposal that belongs to none.
    auto single = openDialog();
    EXPECT_FALSE(single->dismissAllButton()->isVisibleTo(single.get()));
}

TEST_F(ProposalReviewTest, TheHomeOpensTheMergedNoteAndItsUndoRestoresTheSnapshot)
{
    const Note target = doc(u"# Plan\n\nold line"_s);
    addProposal({u"p1"_s, target.uuid});
    // Brings the new note into the home's lists, where it is to be selected after the merge.
    TestCoro::wait(state->reload(false));
    // The task stays open as long as the dialog does, so it is kept here and awaited after the
    // click. Waiting on it now would never end, as nobody would press the button.
    QCoro::Task<> review = openProposalReview(state.get(), pane.get(), std::nullopt);
    ProposalReviewDialog *dialog = nullptr;
    ASSERT_TRUE(settle([&] {
        dialog = pane->window()->findChild<ProposalReviewDialog *>();
        // The dialog may exist before its proposals are loaded, so both are waited for before the
        // apply button is used.
        return dialog && !dialog->isLoading();
    }));
    dialog->applyButton()->click();
    // Applying the only proposal closes the dialog, which lets the task finish. By then the note
    // is selected and the bar is shown; `dialog` is not touched any more after this.
    TestCoro::wait(std::move(review));

    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, target.uuid);
    auto *bar = pane->findChild<HomeToast *>(u"ProposalMergeBar"_s);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(), u"已合入「Plan」"_s);
    ASSERT_TRUE(bar->actionButton()->isVisibleTo(bar));
    EXPECT_EQ(bar->actionButton()->text(), u"撤销"_s);
    // The undo runs on after the click. Its toast marks the end, and only then is the stored text
    // compared with the one from before the merge.
    bar->actionButton()->click();
    ASSERT_TRUE(settle([&] { return toastTexts().contains(u"已还原到合入前版本"_s); }));
    EXPECT_EQ(storedText(target.uuid), u"# Plan\n\nold line"_s);
}

} // namespace
