#pragma once

#include "app/data/notes/note.h"
#include "app/data/memory/proposal.h"

#include <QDialog>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class HomeToast;
class NotesDb;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// What a review gave the home screen: the note the last successful Apply of
// this opening wrote, and the snapshot taken before it (none when the
// Apply created the note).
struct ProposalReviewResult {
    std::optional<Note> lastMergedNote;
    std::optional<NoteSnapshot> lastSnapshot;
};

// The review of the documents and mind maps that coding agents proposed for
// one Space (or every Space): a list of the pending proposals, each shown as
// it would look and, for a change to an existing note, as a line diff; Apply,
// Dismiss and Dismiss All. Nothing changes in the library until the user
// applies.
//
// The dialog closes by itself, with its result, once no proposal is pending;
// also through its close button (at any time) and Dismiss All. While an
// apply or dismiss runs its buttons are disabled and further requests are
// ignored; the flag clears when the step ends, also when it failed.
class ProposalReviewDialog : public QDialog {
    Q_OBJECT
public:
    enum class ReviewView { Visual, Diff };

    // projectName: shown in the title; projectUuid: the Space whose
    // proposals are listed (none: all).
    ProposalReviewDialog(std::optional<QString> projectName, std::optional<QString> projectUuid, NotesDb &db,
                         QWidget *parent = nullptr);
    ~ProposalReviewDialog() override;

    // Set when the dialog closed with its record.
    const std::optional<ProposalReviewResult> &result() const { return m_result; }

    const QList<Proposal> &proposals() const { return m_proposals; }
    const std::optional<Proposal> &selected() const { return m_selected; }
    const QString &currentText() const { return m_currentText; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    ReviewView view() const { return m_view; }

    // The steps behind the buttons (each ignored while busy); they complete
    // when the step and its reload are done.
    QCoro::Task<> apply();
    QCoro::Task<> dismiss();
    QCoro::Task<> dismissAll();
    // Shows another listed proposal.
    QCoro::Task<> select(Proposal proposal);
    void setView(ReviewView view);
    // Closes with the record.
    void closeWithResult();

    // Parts as shown (tests).
    QLabel *titleLabel() const { return m_title; }
    QPushButton *dismissAllButton() const { return m_dismissAll; }
    QToolButton *closeButton() const { return m_close; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *dismissButton() const { return m_dismiss; }
    // The cards of the list pane, in list order.
    QList<QWidget *> cards() const;
    // The view switcher's two tabs, hidden for a proposal without a target.
    QWidget *viewSwitcher() const { return m_switcher; }
    QList<QPushButton *> tabs() const { return {m_visualTab, m_diffTab}; }
    // The body of the detail pane: a MarkdownView in a scroll area, a
    // MindMapView or a LineDiffView.
    QWidget *detailBody() const { return m_body; }
    QLabel *footerHint() const { return m_footerHint; }
    // The snack bar of a failed step.
    HomeToast *snackBar() const { return m_snack; }

private:
    QCoro::Task<> _load();
    QCoro::Task<> _select(Proposal proposal, std::optional<QList<Proposal>> list = std::nullopt);
    QCoro::Task<> _apply();
    QCoro::Task<> _dismiss();
    QCoro::Task<> _dismissAll();
    QWidget *_topBar();
    QWidget *_listPane();
    QWidget *_detailPane();
    QWidget *_viewSwitcher();
    QPushButton *_tab(const QString &text, ReviewView view);
    QWidget *_diffView();
    QWidget *_visualView();
    void _setBusy(bool busy);
    void _showFailure(const QString &prefixZh, const QString &prefixEn, const QString &message);
    // Ends a dismiss: not busy, and the failure shown; true when it went
    // through.
    bool _stepDone(const std::optional<QString> &failure);
    void _refresh();
    void _refreshList();
    void _refreshDetail();

    NotesDb &m_db;
    std::optional<QString> m_projectName;
    std::optional<QString> m_projectUuid;

    QList<Proposal> m_proposals;
    std::optional<Proposal> m_selected;
    QString m_currentText;
    bool m_loading = true;
    bool m_busy = false;
    ReviewView m_view = ReviewView::Visual;
    std::optional<Note> m_lastMergedNote;
    std::optional<NoteSnapshot> m_lastSnapshot;
    std::optional<ProposalReviewResult> m_result;

    QLabel *m_title = nullptr;
    QPushButton *m_dismissAll = nullptr;
    QToolButton *m_close = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QList<QWidget *> m_cards;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_detailSummary = nullptr;
    QWidget *m_switcher = nullptr;
    QPushButton *m_visualTab = nullptr;
    QPushButton *m_diffTab = nullptr;
    QVBoxLayout *m_bodyHolder = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_footerHint = nullptr;
    QPushButton *m_dismiss = nullptr;
    QPushButton *m_apply = nullptr;
    HomeToast *m_snack = nullptr;
};

// Opens the review over parent's window for one Space (its name and uuid)
// or all Spaces (both none). Gives the record, or none when dismissed by a
// click beside the dialog.
QCoro::Task<std::optional<ProposalReviewResult>> showProposalReviewDialog(QWidget *parent,
                                                                          std::optional<QString> projectName,
                                                                          std::optional<QString> projectUuid);
