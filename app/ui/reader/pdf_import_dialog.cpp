/*
 * Builds the import dialog's sections once and from then on shows, hides and relabels them from a
 * small set of state fields. The builder methods fill the widget pointers, and _refresh maps the
 * detecting, engine path, running and error state onto them, so code that changes that state calls
 * _refresh afterwards. Detection and conversion are coroutines: each takes a ScreenGuard before it
 * suspends and asks it for the dialog on resuming, because the user may have closed it meanwhile.
 * A conversion shares a cancel token with the dialog, which done() and the destructor both
 * trigger. A result is stored before accept() ends the dialog.
 */
#include "app/ui/reader/pdf_import_dialog.h"

#include "app/common/file_dialog.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/export/pdf_importer.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/widgets/dialog_result.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/screen_guard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The file chooser for the converter's program, at a size that shows whole
// names; empty when nothing was chosen.
QString _chooseExecutable(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, trPair(u"选择 pellucor"_s, u"Choose pellucor"_s));
    dialog->setFileMode(QFileDialog::ExistingFile);
    fitFileDialog(dialog);
    return execFileDialog(dialog);
}

// Fixed dialog width in pixels. The layout margins take 20 on each side and a boxed label's
// padding another 10, which leaves 460 - 40 - 20 = 400 for lineWidth.
constexpr int panelWidth = 460;
// What a one-line text may take inside the panel's margins.
constexpr int lineWidth = panelWidth - 2 * 20 - 2 * 10;

// One picker shared by all dialogs. It starts as an empty function, which pickExecutable tests for
// before falling back to the real file chooser.
PdfImportDialog::ExecutablePicker &_picker()
{
    static PdfImportDialog::ExecutablePicker picker;
    return picker;
}

// The label is created without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel *_text(const QString &text, const QColor &colour, int pixelSize = 13, int weight = 400)
{
    auto *label = new QLabel(text);
    // File names, paths and converter output are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: %1; font-size: %2px; font-weight: %3;"_s.arg(colour.name()).arg(pixelSize).arg(weight));
    return label;
}

// label on a rounded box of background.
QLabel *_boxed(QLabel *label, const QColor &background)
{
    // Appends to the style sheet instead of replacing it, so the colour and font set by _text
    // survive. The label must therefore be styled before it is boxed.
    label->setStyleSheet(label->styleSheet() +
                         u" background: %1; border-radius: 8px; padding: 8px 10px;"_s.arg(background.name()));
    return label;
}

// A column without margins that fills widget.
QVBoxLayout *_column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// One line cut with an ellipsis; the whole text stays in the tooltip.
void _setElided(QLabel *label, const QString &text)
{
    // The cut falls in the middle, so both the start of a path and its file name stay readable.
    // Callers pass the full text each time, never the label's shortened text.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, lineWidth));
    label->setToolTip(text);
}

// Wraps text in single quotes, inside which a POSIX shell expands nothing. A quote within the text
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
QString _shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

// Puts two widgets side by side: the first keeps its natural width and the second takes the
// remaining space. Both become children of the returned row.
QWidget *_row(QWidget *first, QWidget *second)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(first);
    layout->addWidget(second, 1);
    return row;
}

} // namespace

PdfImportDialog::PdfImportDialog(QString pdfPath, QWidget *parent)
    : QDialog(parent)
    , m_pdfPath(std::move(pdfPath))
    , m_timer(new QTimer(this))
{
    setObjectName(u"pdfImportDialog"_s);
    setStyleSheet(ModalBarrier::cardStyle(objectName()));
    setFixedWidth(panelWidth);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &PdfImportDialog::tickElapsed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(_header());
    auto *file = _boxed(_text(QString(), Pal::text()), Pal::cardAlt());
    // Keeps what follows the last slash: "/a/b.pdf" gives "b.pdf". Without a slash lastIndexOf
    // returns -1, so mid(0) keeps the whole string.
    _setElided(file, m_pdfPath.mid(m_pdfPath.lastIndexOf(u'/') + 1));
    layout->addWidget(file);
    layout->addWidget(_detectingRow());
    layout->addWidget(_missingEngineBox());
    layout->addWidget(_rangeSection());
    layout->addWidget(_runningRow());
    m_errorLabel = _boxed(_text(QString(), Pal::danger(), 12), Pal::dangerBg());
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_errorLabel);
    layout->addWidget(_buttons());
    // Must come after the builders above, since _refresh dereferences the widgets they create. The
    // same holds for probe(), which refreshes before it first suspends.
    _refresh();
    probe();
}

PdfImportDialog::~PdfImportDialog()
{
    // Covers a dialog destroyed without passing through done(), for example together with its
    // parent.
    if (m_token)
        m_token->cancel();
}

QWidget *PdfImportDialog::_header()
{
    auto *badge = _text(u"PDF"_s, Qt::white, 10, 700);
    badge->setStyleSheet(badge->styleSheet() + u" background: %1; border-radius: 4px; padding: 2px 4px;"_s.arg(
                                                   Pal::danger().name()));
    return _row(badge, _text(trPair(u"导入 PDF 为文档"_s, u"Import PDF as Article"_s), Pal::textStrong(), 15, 600));
}

QWidget *PdfImportDialog::_detectingRow()
{
    m_detectingRow = _row(new ProgressRing(14),
                          _text(trPair(u"正在检测本地 MinerU 引擎…"_s, u"Detecting local MinerU engine…"_s), Pal::meta()));
    return m_detectingRow;
}

QWidget *PdfImportDialog::_missingEngineBox()
{
    m_missing = new QWidget;
    QVBoxLayout *layout = _column(m_missing, 8);
    auto *note = _text(trPair(u"未检测到本地 MinerU 引擎（PDF 解析在本地离线运行，不打进安装包）。"_s,
                              u"Local MinerU engine not found (PDF parsing runs offline locally and is not bundled "
                              "in the installer)."_s),
                       Pal::text());
    note->setWordWrap(true);
    layout->addWidget(note);

    // The install command is aimed at the notes folder; the platform's application data folder
    // stands in when no root is set.
    QString root = NotesDb::instance().root();
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_command = _boxed(_text(installCommand(root), Pal::codeText(), 12), Pal::codeBg());
    m_command->setWordWrap(true);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_command);

    auto *buttons = new QHBoxLayout;
    auto *copy = dialogButton(trPair(u"复制安装命令"_s, u"Copy Install Command"_s), false);
    copy->setIcon(LineGlyph::icon(LineGlyphKind::Copy, Pal::meta(), 15));
    // Copying the label's text yields the complete command, because this label wraps and is not
    // elided.
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_command->text()); });
    auto *locate = dialogButton(trPair(u"选择已有 pellucor"_s, u"Locate Existing pellucor"_s), false);
    locate->setIcon(LineGlyph::icon(LineGlyphKind::Search, Pal::meta(), 15));
    connect(locate, &QPushButton::clicked, this, &PdfImportDialog::pickExecutable);
    buttons->addWidget(copy);
    buttons->addWidget(locate);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_copy = copy;
    m_locate = locate;
    return m_missing;
}

QWidget *PdfImportDialog::_rangeSection()
{
    m_rangeSection = new QWidget;
    QVBoxLayout *layout = _column(m_rangeSection, 6);
    layout->addWidget(dialogFieldLabel(
        trPair(u"页码范围（留空则解析全部，如 1-5 或 1-3,8）"_s, u"Page range (leave empty for all, e.g. 1-5 or 1-3,8)"_s)));
    m_range = new QLineEdit;
    m_range->setPlaceholderText(trPair(u"默认全部页面"_s, u"All pages by default"_s));
    m_range->setStyleSheet(u"QLineEdit { "_s + dialogFieldStyle() + u" }"_s);
    // Return starts the conversion just as the button does; start() itself turns down a call that
    // comes too early or during a run.
    connect(m_range, &QLineEdit::returnPressed, this, [this] { start(); });
    layout->addWidget(m_range);
    m_engine = _text(QString(), Pal::meta(), 12);
    auto *change = dialogButton(trPair(u"更换"_s, u"Change"_s), false);
    connect(change, &QPushButton::clicked, this, &PdfImportDialog::pickExecutable);
    m_change = change;
    auto *engineRow = new QHBoxLayout;
    engineRow->addWidget(m_engine, 1);
    engineRow->addWidget(change);
    layout->addLayout(engineRow);
    return m_rangeSection;
}

QWidget *PdfImportDialog::_runningRow()
{
    m_progressLabel = _text(QString(), Pal::accentText(), 12);
    m_progressLabel->setWordWrap(true);
    m_runningRow = _row(new ProgressRing(14), m_progressLabel);
    return m_runningRow;
}

QWidget *PdfImportDialog::_buttons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // Both buttons are created without text, as _refresh labels them according to whether a
    // conversion runs.
    m_cancel = dialogButton(QString(), false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_start = dialogButton(QString(), true);
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });
    layout->addWidget(m_cancel);
    layout->addWidget(m_start);
    return row;
}

QString PdfImportDialog::installCommand(const QString &appSupport)
{
    const QString venv = QDir(appSupport).filePath(u"mineru"_s);
    // Both paths go into one arg() call, which substitutes in a single pass, so a "%2" inside a
    // folder name is left alone. For "/data" the paths are '/data/mineru' and
    // '/data/mineru/bin/python'. The && keeps the package install from running when creating the
    // environment failed.
    return u"uv venv %1 --python 3.11 && uv pip install --python %2 mineru"_s.arg(
        _shellQuoted(venv), _shellQuoted(venv + u"/bin/python"_s));
}

void PdfImportDialog::setExecutablePickerForTesting(ExecutablePicker picker)
{
    _picker() = std::move(picker);
}

// Derives the whole display from the state fields. While detecting, only the detecting row of the
// three main sections shows; afterwards it is the missing-engine box without a path, or the page
// range with one. Calling it repeatedly is harmless, as it changes no state.
void PdfImportDialog::_refresh()
{
    const bool known = m_enginePath.has_value();
    m_detectingRow->setVisible(m_detecting);
    m_missing->setVisible(!m_detecting && !known);
    m_rangeSection->setVisible(!m_detecting && known);
    m_range->setEnabled(!m_running);
    _setElided(m_engine, trPair(u"引擎："_s, u"Engine: "_s) + m_enginePath.value_or(QString()));
    m_change->setVisible(!m_running);
    m_runningRow->setVisible(m_running);
    // arg() applies only to the translated suffix, so a percent sign in the converter's progress
    // text is not taken for a placeholder. With 12 seconds gone the line ends in " (12s elapsed)".
    m_progressLabel->setText(m_progress + trPair(u"（已用 %1s）"_s, u" (%1s elapsed)"_s).arg(m_elapsed));
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // The button is wired to reject() in both states, so cancelling a running import also closes
    // the dialog.
    m_cancel->setText(m_running ? trPair(u"取消解析"_s, u"Cancel Import"_s) : L10n::cancel());
    m_start->setVisible(known && !m_detecting);
    m_start->setEnabled(!m_running);
    m_start->setText(m_running ? trPair(u"解析中…"_s, u"Importing…"_s) : trPair(u"开始解析"_s, u"Start Import"_s));
    // Sections have just appeared or vanished, so the height is fitted again; the width stays
    // fixed.
    adjustSize();
}

QCoro::Task<> PdfImportDialog::probe()
{
    ScreenGuard<PdfImportDialog> guard(this);
    m_detecting = true;
    m_error.reset();
    _refresh();
    const std::optional<QString> found = co_await PdfImporter::findExecutable();
    // From here on members are reached through self only, since this may no longer be valid after
    // the suspension.
    PdfImportDialog *self = guard.get();
    if (!self)
        co_return;
    self->m_enginePath = found;
    self->m_detecting = false;
    self->_refresh();
}

void PdfImportDialog::pickExecutable()
{
    QPointer<PdfImportDialog> self = this;
    const QString path = _picker() ? _picker()(this) : _chooseExecutable(this);
    if (path.isEmpty())
        return;
    // Saved before the check below, so the choice is kept even when the dialog closed while the
    // chooser was open.
    PdfImporter::saveExecutable(path);
    // The chooser runs its own event loop: the dialog may have closed.
    if (!self || !self->isShown())
        return;
    m_enginePath = path;
    m_detecting = false;
    m_error.reset();
    _refresh();
}

void PdfImportDialog::tickElapsed()
{
    if (!isShown() || !m_running)
        return;
    ++m_elapsed;
    _refresh();
}

void PdfImportDialog::_stopTimer()
{
    m_timer->stop();
}

QCoro::Task<> PdfImportDialog::start()
{
    // Nothing happens without a known engine, during detection or while another conversion runs.
    // As m_running is set before the first suspension, a second press cannot start a parallel run.
    if (!m_enginePath || m_running || m_detecting)
        co_return;
    ScreenGuard<PdfImportDialog> guard(this);
    auto token = std::make_shared<PdfImportCancelToken>();
    m_token = token;
    _stopTimer();
    m_running = true;
    m_error.reset();
    m_elapsed = 0;
    m_progress = trPair(u"准备本地解析…"_s, u"Preparing local parser…"_s);
    m_timer->start();
    _refresh();

    // The callback holds its own copy of the guard, so progress that arrives once the dialog is
    // gone is dropped.
    auto progress = [guard](const QString &text) {
        if (PdfImportDialog *dialog = guard.get()) {
            dialog->m_progress = text;
            dialog->_refresh();
        }
    };
    std::optional<PdfImportResult> result;
    std::optional<QString> failure;
    try {
        // The page range is passed on as typed, including an empty one; it is not checked here. A
        // cancellation leaves both result and failure empty, so it ends without an error message.
        result = co_await PdfImporter::convert(m_pdfPath, *m_enginePath, m_range->text(), progress, token);
    } catch (const PdfImportCancelled &) {
    } catch (const AppError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    PdfImportDialog *self = guard.get();
    // With no dialog left to show it, a failure goes to the log and a finished result is
    // discarded.
    if (!self) {
        if (failure)
            qCWarning(lcExport) << "PDF import failed after its dialog closed:" << *failure;
        co_return;
    }
    self->_stopTimer();
    if (result) {
        // The result has to be in place before accept(), which ends the dialog through done().
        self->m_result = std::move(result);
        self->accept();
        co_return;
    }
    // Reached after a failure or a cancellation. The page range and Start button become usable
    // again, and the error box shows only if failure holds a message.
    self->m_running = false;
    self->m_progress.clear();
    self->m_error = failure;
    self->_refresh();
}

// accept() and reject() both end here. The closed flag is set first, so code that checks isShown()
// while QDialog::done() announces the end already sees the dialog as closed. After a successful
// conversion the token is cancelled too, when the work is already over.
void PdfImportDialog::done(int code)
{
    m_closed = true;
    _stopTimer();
    if (m_token)
        m_token->cancel();
    QDialog::done(code);
}

// The path is taken by value because a coroutine may still need it after the caller's own string
// is gone.
QCoro::Task<std::optional<PdfImportResult>> showPdfImportDialog(QWidget *parent, QString pdfPath)
{
    co_return co_await awaitDialogResult(new PdfImportDialog(std::move(pdfPath), parent), parent, nullptr,
                                         ModalBarrier::OutsidePress::Ignored);
}
