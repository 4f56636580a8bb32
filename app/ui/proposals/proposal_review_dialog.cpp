/*
 * Runs the review of pending proposals in one dialog: a list of cards, a detail pane and the steps
 * that apply or dismiss. The constructor builds the frame once and starts _load, which fetches the
 * list and hands it to _select; that reads the target note and redraws everything. Applying or
 * dismissing one proposal loads again, and an empty list closes the dialog with the last merge as
 * its result. m_busy bars a second step while one runs. Coroutines that use the dialog after a
 * wait check a QPointer first, since it may be gone by then.
 */
#include "app/ui/proposals/proposal_review_dialog.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/workspace/local_doc_linker.h"
#include "app/data/notes/note_diff.h"
#include "app/data/store/notes_db.h"
#include "app/data/memory/proposal_store.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/widgets/click_area.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/widgets/dialog_result.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/proposals/line_diff_view.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/color_opacity.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/theme/ui_text.h"
#include "app/ui/widgets/panel_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _maxWidth = 960;
constexpr int _maxHeight = 650;
constexpr int _listWidth = 260;
constexpr int _snackMs = 4000;

QString untitled(const QString &title)
{
    return title.isEmpty() ? trPair(u"（未命名）"_s, u"(Untitled)"_s) : title;
}

// No target means the proposal creates a note instead of changing one; the footer, the switcher
// and the opening view all turn on this.
bool hasTarget(const Proposal &proposal)
{
    return !proposal.targetNoteUuid.isEmpty();
}

QLabel *plainLabel(const QString &text, const QColor &ink, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text);
    // Titles and summaries are data from the proposals; without this Qt would render text that
    // looks like HTML.
    label->setTextFormat(Qt::PlainText);
    styleText(label, ink, pixelSize, weight);
    return label;
}

QFrame *rule(bool vertical)
{
    auto *line = new QFrame();
    // QWIDGETSIZE_MAX leaves that side without a limit, so the layout stretches it while the other
    // stays one pixel.
    line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    line->setSizePolicy(vertical ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                        vertical ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    line->setStyleSheet(u"background: %1;"_s.arg(Pal::rule().name()));
    return line;
}

// The text a proposal is compared with: the live target's Markdown, or its
// plain text when it has none; empty for a missing or deleted note.
QString currentTextOf(const std::optional<Note> &note)
{
    if (!note || note->deletedAt)
        return {};
    return note->content.isEmpty() ? note->text : note->content;
}

// The message of the store's failure in step, or none when it went through.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> step)
{
    // Turns the exception into a value, so callers can test self before they use the dialog. Only
    // AppError is caught; anything else passes on to the awaiting caller.
    try {
        co_await std::move(step);
    } catch (const AppError &error) {
        co_return error.message();
    }
    co_return std::nullopt;
}

} // namespace

ProposalReviewDialog::ProposalReviewDialog(std::optional<QString> projectName, std::optional<QString> projectUuid,
                                           NotesDb &db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_projectName(std::move(projectName))
    , m_projectUuid(std::move(projectUuid))
{
    ModalBarrier::makeCard(this, u"ProposalReviewDialog"_s);
    CardSize::set(this, CardSize::filling(QSize(_maxWidth, _maxHeight)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_topBar());
    column->addWidget(rule(false));

    // Page 0 is the spinner and page 1 the content; _refresh switches by these numbers, so the
    // order of adding counts.
    m_stack = new QStackedWidget();
    auto *spinner = new QWidget();
    auto *spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->addWidget(new ProgressRing(22), 0, Qt::AlignCenter);
    m_stack->addWidget(spinner);
    auto *body = new QWidget();
    auto *bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    bodyRow->addWidget(_listPane());
    bodyRow->addWidget(rule(true));
    bodyRow->addWidget(_detailPane(), 1);
    m_stack->addWidget(body);
    column->addWidget(m_stack, 1);

    // Made before _load, which reports its failures through it.
    m_snack = new HomeToast(this);
    setWindowTitle(m_title->text());
    _refresh();
    // Comes last, as the task uses the widgets built above. QCoro starts it at once and lets it
    // run on after the returned Task is dropped.
    _load();
}

ProposalReviewDialog::~ProposalReviewDialog() = default;

// ---- Builders ----

QWidget *ProposalReviewDialog::_topBar()
{
    auto *bar = new QWidget();
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 12, 12, 12);
    row->setSpacing(8);
    auto *sparkle = new LineGlyph(LineGlyphKind::Sparkle, 18);
    sparkle->setColor(Pal::accentText());
    row->addWidget(sparkle);
    m_title = plainLabel(QString(), Pal::textStrong(), 15, QFont::DemiBold);
    row->addWidget(m_title, 1);
    m_dismissAll = dialogButton(trPair(u"全部忽略"_s, u"Dismiss All"_s), false);
    connect(m_dismissAll, &QPushButton::clicked, this, [this] { _dismissAll(); });
    row->addWidget(m_dismissAll);
    m_close = new QToolButton();
    m_close->setIcon(LineGlyph::icon(LineGlyphKind::Close, Pal::meta(), 16));
    m_close->setToolTip(L10n::close());
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    // Goes through closeWithResult, so a merge made earlier in the session still goes into the
    // result.
    connect(m_close, &QToolButton::clicked, this, &ProposalReviewDialog::closeWithResult);
    row->addWidget(m_close);
    return bar;
}

QWidget *ProposalReviewDialog::_listPane()
{
    auto *cards = new QWidget();
    m_cardColumn = new QVBoxLayout(cards);
    m_cardColumn->setContentsMargins(12, 12, 12, 12);
    m_cardColumn->setSpacing(6);
    // The stretch stays last and pushes the cards up; _refreshList inserts above it.
    m_cardColumn->addStretch(1);
    auto *scroll = new QScrollArea();
    scroll->setWidget(cards);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(_listWidth);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    return scroll;
}

QWidget *ProposalReviewDialog::_detailPane()
{
    auto *pane = new QWidget();
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget();
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 14, 16, 12);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    m_detailTitle = plainLabel(QString(), Pal::textStrong(), 15, QFont::DemiBold);
    m_detailSummary = plainLabel(QString(), Pal::meta(), 12);
    m_detailSummary->setWordWrap(true);
    texts->addWidget(m_detailTitle);
    texts->addWidget(m_detailSummary);
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(_viewSwitcher(), 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(rule(false));

    auto *bodyHost = new QWidget();
    // Stays empty until _refreshDetail puts the map, diff or preview in it.
    m_bodyHolder = new QVBoxLayout(bodyHost);
    m_bodyHolder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bodyHost, 1);
    column->addWidget(rule(false));

    auto *footer = new QWidget();
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 10, 16, 12);
    footerRow->setSpacing(8);
    m_footerHint = plainLabel(QString(), Pal::meta(), 12);
    footerRow->addWidget(m_footerHint, 1);
    m_dismiss = dialogButton(trPair(u"忽略"_s, u"Dismiss"_s), false);
    m_apply = dialogButton(trPair(u"合入"_s, u"Apply"_s), true);
    connect(m_dismiss, &QPushButton::clicked, this, [this] { _dismiss(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { _apply(); });
    footerRow->addWidget(m_dismiss);
    footerRow->addWidget(m_apply);
    column->addWidget(footer);
    return pane;
}

QWidget *ProposalReviewDialog::_viewSwitcher()
{
    m_switcher = new QWidget();
    auto *row = new QHBoxLayout(m_switcher);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // No text yet: it depends on the proposal's kind, so _refreshDetail sets it.
    m_visualTab = _tab(QString(), ReviewView::Visual);
    m_diffTab = _tab(trPair(u"行级 Diff"_s, u"Line Diff"_s), ReviewView::Diff);
    row->addWidget(m_visualTab);
    row->addWidget(m_diffTab);
    return m_switcher;
}

QPushButton *ProposalReviewDialog::_tab(const QString &text, ReviewView view)
{
    auto *tab = new QPushButton(text);
    tab->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default, so Return could press a tab without this.
    tab->setAutoDefault(false);
    tab->setCheckable(true);
    // HexArgb keeps the half-opaque border; name() alone drops the alpha.
    tab->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: 1px solid transparent;"
                       u" border-radius: 7px; padding: 4px 10px; font-size: 12px; }"
                       u"QPushButton:checked { color: %2; background: %3; border-color: %4; }"_s.arg(
                           Pal::meta().name(), Pal::accentText().name(), Pal::accentTint().name(),
                           withOpacity(Pal::accentText(), 0.5).name(QColor::HexArgb)));
    connect(tab, &QPushButton::clicked, this, [this, view] { setView(view); });
    return tab;
}

QWidget *ProposalReviewDialog::_diffView()
{
    // Needs a selection, which _refreshDetail has checked. Without a live target the current text
    // is empty, so the proposal is compared against nothing.
    return new LineDiffView(computeLineDiff(m_currentText, m_selected->proposedContent));
}

QWidget *ProposalReviewDialog::_visualView()
{
    const Proposal &proposal = *m_selected;
    // A map is drawn whole with the nodes the proposal adds highlighted; other kinds are rendered
    // as Markdown with no trace of the old text.
    if (proposal.kind == NoteKind::Mindmap) {
        auto *map = new MindMapView();
        map->setMarkdown(proposal.proposedContent);
        map->setFallbackTitle(proposal.title.isEmpty() ? std::nullopt : std::optional(proposal.title));
        const QStringList added = diffMindMapNodes(m_currentText, proposal.proposedContent);
        map->setHighlightIds(QSet<QString>(added.begin(), added.end()));
        return map;
    }
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new MarkdownView(proposal.proposedContent, 14, 720, Qt::AlignLeft | Qt::AlignTop));
    column->addStretch(1);
    auto *scroll = new QScrollArea();
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    return scroll;
}

// ---- Showing the state ----

void ProposalReviewDialog::_refresh()
{
    // Updates only title, buttons and page, never the cards or the body, so it can run at each
    // change of m_busy or m_loading without rebuilding a long preview.
    const QString count = QString::number(m_proposals.size());
    if (m_projectName) {
        m_title->setText(trPair(u"「"_s + *m_projectName + u"」待确认更新（"_s + count + u"）"_s,
                                *m_projectName + u" · Pending Proposals ("_s + count + u")"_s));
    } else {
        m_title->setText(trPair(u"待确认更新（"_s + count + u"）"_s, u"Pending Proposals ("_s + count + u")"_s));
    }
    m_dismissAll->setVisible(m_proposals.size() > 1);
    m_dismissAll->setEnabled(!m_busy);
    m_apply->setEnabled(!m_busy);
    m_dismiss->setEnabled(!m_busy);
    // The condition groups as (m_loading || !m_selected): the content page needs a selection to
    // show.
    m_stack->setCurrentIndex(m_loading || !m_selected ? 0 : 1);
}

void ProposalReviewDialog::_refreshList()
{
    // A card may be the one whose click brought us here: it goes once the
    // click is done.
    for (QWidget *card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (const Proposal &proposal : std::as_const(m_proposals)) {
        // Compared by uuid, as the list and the selection hold separate copies.
        const bool selected = m_selected && m_selected->uuid == proposal.uuid;
        // The lambda holds its own copy, which stays valid when a later load replaces m_proposals.
        auto *card = new ClickArea([this, proposal] { select(proposal); });
        card->setObjectName(u"ProposalCard"_s);
        card->setStyleSheet(u"#ProposalCard { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
            (selected ? Pal::accentTint() : Pal::cardAlt()).name(),
            selected ? withOpacity(Pal::accentText(), 0.5).name(QColor::HexArgb) : Pal::border().name()));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(10, 8, 10, 9);
        column->setSpacing(4);
        auto *top = new QHBoxLayout();
        top->setSpacing(6);
        QLabel *badge = plainLabel(proposal.opLabel(), Pal::accentText(), 11, QFont::DemiBold);
        // Appended, because setStyleSheet replaces the whole sheet and would drop any style
        // already there.
        badge->setStyleSheet(badge->styleSheet() + u" background: %1; border-radius: 5px; padding: 1px 6px;"_s.arg(
                                                       withOpacity(Pal::accentText(), 0.12).name(QColor::HexArgb)));
        top->addWidget(badge);
        top->addStretch(1);
        if (!proposal.sourceAgent.isEmpty()) {
            QLabel *agent = plainLabel(proposal.sourceAgent, Pal::meta(), 11);
            agent->setMaximumWidth(_listWidth / 2);
            // Half of 260 gives the agent 130 pixels; longer names end in an ellipsis.
            agent->setText(agent->fontMetrics().elidedText(proposal.sourceAgent, Qt::ElideRight, _listWidth / 2));
            top->addWidget(agent);
        }
        column->addLayout(top);
        QLabel *title = plainLabel(QString(), Pal::textStrong(), 13, QFont::DemiBold);
        // The label is made first because eliding needs its font; 260 - 48 leaves 212 pixels.
        title->setText(title->fontMetrics().elidedText(untitled(proposal.title), Qt::ElideRight, _listWidth - 48));
        column->addWidget(title);
        if (!proposal.summary.isEmpty()) {
            QLabel *summary = plainLabel(proposal.summary, Pal::meta(), 12);
            summary->setWordWrap(true);
            // Two lines at most; further text is cut off.
            summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2);
            column->addWidget(summary);
        }
        // count - 1 is the stretch's place: with one card and the stretch, the next card goes in
        // at 1.
        m_cardColumn->insertWidget(m_cardColumn->count() - 1, card);
        m_cards.append(card);
    }
}

void ProposalReviewDialog::_refreshDetail()
{
    // The old body goes before the check, so without a selection the pane shows no stale view.
    dropPanelBody(m_bodyHolder, m_body);
    if (!m_selected)
        return;
    const Proposal &proposal = *m_selected;
    m_detailTitle->setText(untitled(proposal.title));
    m_detailSummary->setText(proposal.summary);
    m_detailSummary->setVisible(!proposal.summary.isEmpty());
    // A new note has nothing to compare with, so the tabs are hidden; _select opens such a
    // proposal in Visual to match.
    m_switcher->setVisible(hasTarget(proposal));
    m_visualTab->setText(proposal.kind == NoteKind::Mindmap ? trPair(u"导图高亮"_s, u"Map Diff"_s)
                                                            : trPair(u"内容预览"_s, u"Preview"_s));
    m_visualTab->setChecked(m_view == ReviewView::Visual);
    m_diffTab->setChecked(m_view == ReviewView::Diff);
    m_footerHint->setText(hasTarget(proposal)
                              ? trPair(u"合入前会自动留存旧版快照，随时可一键撤销"_s,
                                       u"A snapshot is saved automatically before applying — undo anytime"_s)
                              : trPair(u"合入后将新建文档并参与同步"_s, u"Will create a new note and include it in sync"_s));
    m_body = m_view == ReviewView::Diff ? _diffView() : _visualView();
    m_bodyHolder->addWidget(m_body);
}

void ProposalReviewDialog::setView(ReviewView view)
{
    if (m_view == view && m_body)
        return;
    // Lasts until the next _select, which chooses the view anew from the proposal.
    m_view = view;
    _refreshDetail();
}

void ProposalReviewDialog::_setBusy(bool busy)
{
    // The steps read m_busy and return early; _refresh greys their buttons. Cards are not
    // disabled, so a step must copy the uuid it works on before it waits.
    m_busy = busy;
    _refresh();
}

void ProposalReviewDialog::_showFailure(const QString &prefixZh, const QString &prefixEn, const QString &message)
{
    m_snack->showMessageFor(trPair(prefixZh, prefixEn) + message, _snackMs);
}

void ProposalReviewDialog::closeWithResult()
{
    // Both come from _apply, so after several merges only the last is reported.
    m_result = ProposalReviewResult{m_lastMergedNote, m_lastSnapshot};
    accept();
}

// ---- Steps ----

QCoro::Task<> ProposalReviewDialog::_load()
{
    // Notices when the dialog is deleted during a wait. The database pointer is copied too, so the
    // waiting call needs nothing from this object.
    QPointer<ProposalReviewDialog> self(this);
    NotesDb *db = &m_db;
    const QString projectUuid = m_projectUuid.value_or(QString());
    m_loading = true;
    _refresh();
    QList<Proposal> listed;
    // Kept until after the self check, since showing it needs the dialog.
    std::optional<QString> failure;
    try {
        listed = co_await ProposalStore::listProposals(*db, projectUuid);
    } catch (const AppError &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    if (failure) {
        // Nothing to show: the list stays as it was, with its selection.
        m_loading = false;
        _refresh();
        _showFailure(u"加载失败："_s, u"Failed to load: "_s, *failure);
        co_return;
    }
    // Ends the dialog by itself, whether nothing was pending at the start or the last proposal was
    // just dealt with.
    if (listed.isEmpty()) {
        closeWithResult();
        co_return;
    }
    // Keeps the selection if its uuid is still listed, taking the fresh copy; otherwise falls to
    // the first. With A, B, C listed and B just applied, a new list of A, C selects A.
    Proposal next = listed.first();
    if (m_selected) {
        for (const Proposal &proposal : std::as_const(listed)) {
            if (proposal.uuid == m_selected->uuid)
                next = proposal;
        }
    }
    // The list travels along unstored, and m_loading stays true, until _select has the note's
    // text: list, selection and text then change together.
    co_await _select(next, listed);
}

QCoro::Task<> ProposalReviewDialog::select(Proposal proposal)
{
    // Without a list, m_proposals stays as it is.
    return _select(std::move(proposal));
}

// Both parameters are taken by value: a reference could outlive what it points to while the
// coroutine waits.
QCoro::Task<> ProposalReviewDialog::_select(Proposal proposal, std::optional<QList<Proposal>> list)
{
    QPointer<ProposalReviewDialog> self(this);
    NotesDb *db = &m_db;
    QString current;
    if (hasTarget(proposal)) {
        try {
            current = currentTextOf(co_await db->findByUuid(proposal.targetNoteUuid));
        } catch (const AppError &) {
            // An unreadable target compares as a new note.
        }
    }
    if (!self)
        co_return;
    // No field is changed before this point, so during the wait the old list, selection and text
    // still belong together.
    if (list)
        m_proposals = *list;
    m_selected = proposal;
    m_currentText = current;
    m_loading = false;
    // A map opens highlighted even when it has a target; other kinds open as a diff with a target
    // and as a preview without.
    if (proposal.kind == NoteKind::Mindmap)
        m_view = ReviewView::Visual;
    else
        m_view = hasTarget(proposal) ? ReviewView::Diff : ReviewView::Visual;
    _refresh();
    _refreshList();
    _refreshDetail();
}

QCoro::Task<> ProposalReviewDialog::apply()
{
    return _apply();
}

QCoro::Task<> ProposalReviewDialog::dismiss()
{
    return _dismiss();
}

QCoro::Task<> ProposalReviewDialog::dismissAll()
{
    return _dismissAll();
}

QCoro::Task<> ProposalReviewDialog::_apply()
{
    // Refuses a second click while a step runs and a call with nothing selected.
    if (m_busy || !m_selected)
        co_return;
    QPointer<ProposalReviewDialog> self(this);
    NotesDb *db = &m_db;
    // Copied now: another card may be selected before the store answers.
    const QString uuid = m_selected->uuid;
    _setBusy(true);
    // Declared outside the try so the catch can tell the two steps apart: once set, the merge went
    // through and only the file write failed.
    std::optional<AppliedProposal> applied;
    std::optional<QString> failure;
    try {
        applied = co_await ProposalStore::applyProposal(*db, uuid);
        const Note &note = applied->note;
        // The note's own file, and only inside its confirmed workspace; a
        // file that cannot be written leaves the merge standing.
        co_await LocalDocLinker::writeBackLinkedDoc(*db, note, note.content.isEmpty() ? note.text : note.content);
    } catch (const AppError &error) {
        if (!applied)
            failure = error.message();
    }
    if (!self)
        co_return;
    // The buttons come back and the list is left alone, so the step can be tried again.
    if (failure) {
        _setBusy(false);
        _showFailure(u"合入失败："_s, u"Failed to apply: "_s, *failure);
        co_return;
    }
    // Stored before _load, which closes the dialog with them if no proposal is left.
    m_lastMergedNote = applied->note;
    m_lastSnapshot = applied->snapshot;
    _setBusy(false);
    co_await _load();
}

QCoro::Task<> ProposalReviewDialog::_dismiss()
{
    if (m_busy || !m_selected)
        co_return;
    QPointer<ProposalReviewDialog> self(this);
    _setBusy(true);
    const QString uuid = m_selected->uuid;
    QCoro::Task<> step = ProposalStore::dismissProposal(m_db, uuid);
    const std::optional<QString> failure = co_await failureOf(std::move(step));
    // self is tested first because _stepDone uses the dialog.
    if (!self || !_stepDone(failure))
        co_return;
    co_await _load();
}

QCoro::Task<> ProposalReviewDialog::_dismissAll()
{
    // Needs no selection: the store works from the project's uuid, not from the cards shown.
    if (m_busy)
        co_return;
    QPointer<ProposalReviewDialog> self(this);
    _setBusy(true);
    const QString projectUuid = m_projectUuid.value_or(QString());
    QCoro::Task<> step = ProposalStore::dismissAllProposals(m_db, projectUuid);
    const std::optional<QString> failure = co_await failureOf(std::move(step));
    // Closes without loading again, unlike a single dismissal.
    if (self && _stepDone(failure))
        closeWithResult();
}

bool ProposalReviewDialog::_stepDone(const std::optional<QString> &failure)
{
    // Cleared on success as well as on failure, or the buttons would stay disabled. The returned
    // true lets the caller go on to reload or close.
    _setBusy(false);
    if (failure)
        _showFailure(u"忽略失败："_s, u"Failed to dismiss: "_s, *failure);
    return !failure;
}

QList<QWidget *> ProposalReviewDialog::cards() const
{
    return m_cards;
}

QCoro::Task<std::optional<ProposalReviewResult>> showProposalReviewDialog(QWidget *parent,
                                                                          std::optional<QString> projectName,
                                                                          std::optional<QString> projectUuid)
{
    // Loading has begun by the time the constructor returns, before the result is awaited.
    auto *dialog =
        new ProposalReviewDialog(std::move(projectName), std::move(projectUuid), NotesDb::instance(), parent);
    return awaitDialogResult(dialog, parent, dialog->closeButton());
}
