/*
 * Builds the export dialog and carries one export from the chosen format to a file on disk. The
 * constructor assembles header, preview and footer once; after that the state members (format,
 * axis, running flag, saved path, error) are changed first and _refresh() copies them into the
 * widgets. The preview is fed separately by _updatePreview(), on a resize or a change of axis.
 * run() is a coroutine that may outlive the dialog, so it works on its own copies and asks its
 * guard for the dialog again after waiting. showExportDialog() presents the dialog, waits for it
 * to finish and disposes of it.
 */
#include "app/ui/export/export_dialog.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/export/export_service.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/reveal_file.h"
#include "app/ui/widgets/screen_guard.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QToolButton>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The part after the last slash, so "/home/notes.md" gives "notes.md". Without a slash lastIndexOf
// returns -1, mid starts at 0 and the whole string comes back.
QString _fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QLabel *_label(const QString &text, QWidget *parent, int pixelSize, const QColor &colour, int weight = 400)
{
    auto *label = new QLabel(text, parent);
    // Errors and saved paths come from the file system.
    label->setTextFormat(Qt::PlainText);
    // font() and palette() return copies, so each has to be set back on the label after the
    // change.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QPushButton *_textBtn(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // Both colours go through one arg() call and are fixed in the style text when the button is
    // made. name() yields #rrggbb, so an alpha value would be lost here.
    button->setStyleSheet(u"QPushButton { color: %1; border: none; padding: 6px 12px; }"
                          "QPushButton:disabled { color: %2; }"_s.arg(Pal::text().name(), Pal::dim().name()));
    return button;
}

QPushButton *_primaryBtn(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                          "padding: 7px 18px; font-weight: 600; }"
                          "QPushButton:disabled { background: %2; color: %3; }"_s.arg(
                              Pal::accent().name(), Pal::cardAlt().name(), Pal::dim().name()));
    return button;
}

// The current chip has no rule for its disabled state, so it keeps the accent colour while an
// export runs and still shows which format is being written; the other chips turn dim.
QString _chipStyle(bool current)
{
    return current ? u"QToolButton { border: 1.2px solid %1; color: %1; font-weight: 700; border-radius: 8px; "
                     "padding: 5px 14px; background: transparent; }"_s.arg(Pal::accent().name())
                   : u"QToolButton { border: 1px solid %1; color: %2; border-radius: 8px; padding: 5px 14px; "
                     "background: transparent; } QToolButton:disabled { color: %3; }"_s.arg(
                         Pal::border().name(), Pal::text().name(), Pal::dim().name());
}

QString _formatLabel(ExportFormat format)
{
    // There is no default branch, so a compiler can warn when a format is added to the enum but
    // not here. Until it gets its own case such a format would be labelled Markdown by the final
    // return.
    switch (format) {
    case ExportFormat::pdf:
        return u"PDF"_s;
    case ExportFormat::docx:
        return u"Word"_s;
    case ExportFormat::markdown:
        break;
    }
    return u"Markdown"_s;
}

} // namespace

ExportDialog::ExportDialog(QString text, QString title, Notify notify, QWidget *parent)
    : QDialog(parent)
    , m_text(std::move(text))
    , m_title(std::move(title))
    , m_notify(std::move(notify))
{
    // The name has to be set before the next line, which passes objectName() into the card's
    // style.
    setObjectName(u"exportDialog"_s);
    setStyleSheet(ModalBarrier::cardStyle(objectName()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(_header());
    // The stretch of 1 gives spare height to the paper; header and footer keep to what they need.
    layout->addWidget(_paper(), 1);
    layout->addWidget(_footer());
    // The window less 48 on each side, between 560 x 460 and 980 x 900, so
    // one A4 page of the preview reads at a glance.
    CardSize::set(this, CardSize::filling(QSize(980, 900), QSize(560, 460), QSize(48, 48)));
    // Must come after the three parts are built, because _refresh() uses their widgets without
    // null checks. The preview gets no input yet: that happens in the first resizeEvent, when the
    // paper has a size.
    _refresh();
}

QWidget *ExportDialog::_header()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(_label(u"⇪"_s, header, 16, Pal::accentText()));
    row->addWidget(_label(trPair(u"导出"_s, u"Export"_s), header, 15, Pal::textStrong(), 600));
    row->addStretch(1);
    // Created without text; _refresh() sets its caption and tooltip from the current axis.
    m_axisButton = new QToolButton(header);
    m_axisButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_axisButton->setCursor(Qt::PointingHandCursor);
    m_axisButton->setAutoRaise(true);
    connect(m_axisButton, &QToolButton::clicked, this, [this] { toggleAxis(); });
    row->addWidget(m_axisButton);
    auto *close = new QToolButton(header);
    close->setText(u"×"_s);
    close->setAutoRaise(true);
    close->setToolTip(L10n::close());
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    m_close = close;
    row->addWidget(close);
    column->addLayout(row);
    column->addWidget(_label(trPair(u"导出的纸面 · A4 · 一页铺满窗口，往下滚看下一页"_s,
                                    u"Export preview · A4 · Fits one page per view, scroll for next page"_s),
                             header, 12, Pal::meta()));
    return header;
}

QWidget *ExportDialog::_paper()
{
    m_paperBox = new QFrame(this);
    m_paperBox->setObjectName(u"exportPaper"_s);
    // The selector names this one frame because QLabel is a QFrame too: a plain QFrame rule would
    // also draw the border around the labels inside. The margins of 1 below keep the content off
    // that border.
    m_paperBox->setStyleSheet(u"QFrame#exportPaper { background: %1; border: 1px solid %2; border-radius: 9px; }"_s.arg(
        Pal::page().name(), Pal::rule().name()));
    auto *layout = new QVBoxLayout(m_paperBox);
    layout->setContentsMargins(1, 1, 1, 1);
    // Text of nothing but white space counts as empty. Exactly one of m_empty and m_preview is
    // created and the other stays null, so users of either must check it.
    if (m_text.trimmed().isEmpty()) {
        m_empty = _label(trPair(u"这篇还没有内容"_s, u"This article has no content yet"_s), m_paperBox, 13, Pal::meta());
        m_empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_empty);
    } else {
        m_preview = new ExportPreview(m_paperBox);
        layout->addWidget(m_preview);
    }
    return m_paperBox;
}

QWidget *ExportDialog::_footer()
{
    auto *footer = new QWidget(this);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_progress = new QProgressBar(footer);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage, as the export reports no
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(3);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_step = _label(QString(), footer, 12, Pal::accentText());
    column->addWidget(m_step);
    m_errorLabel = _label(QString(), footer, 12, Pal::danger());
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    m_actionRow = new QWidget(footer);
    auto *actions = new QHBoxLayout(m_actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (ExportFormat format : allExportFormats()) {
        auto *chip = new QToolButton(m_actionRow);
        chip->setText(_formatLabel(format));
        chip->setCursor(Qt::PointingHandCursor);
        // The format is captured by value, since the loop variable is gone by the time of a click.
        connect(chip, &QToolButton::clicked, this, [this, format] { selectFormat(format); });
        chips->addWidget(chip);
        // Chips are appended in the order of allExportFormats(), and _refresh() relies on equal
        // indexes in both lists to find the current one.
        m_chips.append(chip);
    }
    chips->addStretch(1);
    left->addLayout(chips);
    m_hint = _label(QString(), m_actionRow, 12, Pal::meta());
    left->addWidget(m_hint);
    actions->addLayout(left, 1);
    m_cancel = _textBtn(L10n::cancel(), m_actionRow);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_export = _primaryBtn(L10n::exportWord(), m_actionRow);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // owner. Failures of the export are therefore handled inside run().
    connect(m_export, &QAbstractButton::clicked, this, [this] { run(); });
    actions->addWidget(m_cancel, 0, Qt::AlignBottom);
    actions->addWidget(m_export, 0, Qt::AlignBottom);
    column->addWidget(m_actionRow);

    m_savedRow = new QWidget(footer);
    auto *saved = new QHBoxLayout(m_savedRow);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->addWidget(_label(u"✓"_s, m_savedRow, 15, Pal::greenText()));
    m_savedLabel = _label(QString(), m_savedRow, 13, Pal::text());
    // With an Ignored width policy a long file name cannot force the dialog wider; the label takes
    // whatever room the buttons leave.
    m_savedLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    saved->addWidget(m_savedLabel, 1);
    m_reveal = _textBtn(trPair(u"在文件管理器中显示"_s, u"Show in file manager"_s), m_savedRow);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (m_savedPath)
            revealInFileManager(*m_savedPath);
    });
    m_done = _primaryBtn(L10n::done(), m_savedRow);
    // Done accepts while cancel and close reject, but both paths emit finished, which is what
    // showExportDialog() waits for.
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    saved->addWidget(m_reveal);
    saved->addWidget(m_done);
    column->addWidget(m_savedRow);
    return footer;
}

// The progress line for the current format, read from m_format on each refresh; it stays truthful
// during an export because selectFormat() refuses changes then.
QString ExportDialog::_stepText() const
{
    switch (m_format) {
    case ExportFormat::pdf:
        return trPair(u"正在排版并生成 PDF…"_s, u"Typesetting and generating PDF…"_s);
    case ExportFormat::docx:
        return trPair(u"正在生成 Word 文档…"_s, u"Generating Word document…"_s);
    case ExportFormat::markdown:
        break;
    }
    return trPair(u"正在写入文件…"_s, u"Writing file…"_s);
}

// Safe to repeat at any time, as it only derives widget state from the members. Call it after
// changing any of them, or the screen keeps the old state.
void ExportDialog::_refresh()
{
    const bool horizontal = m_axis == ExportPreview::Axis::horizontal;
    m_axisButton->setText(horizontal ? trPair(u"⇄ 左右看"_s, u"⇄ Horizontal"_s) : trPair(u"⇅ 上下看"_s, u"⇅ Vertical"_s));
    m_axisButton->setToolTip(horizontal ? trPair(u"改成上下看"_s, u"Switch to vertical scroll"_s)
                                        : trPair(u"改成左右看"_s, u"Switch to horizontal paging"_s));
    m_close->setEnabled(!m_running);
    m_progress->setVisible(m_running);
    m_step->setVisible(m_running);
    m_step->setText(_stepText());
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // The saved path alone decides which row shows: once it is set, the format chips and the
    // export button give way to the saved row, and nothing here clears it again.
    m_actionRow->setVisible(!m_savedPath);
    m_savedRow->setVisible(m_savedPath.has_value());
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setEnabled(!m_running);
        m_chips[i]->setStyleSheet(_chipStyle(allExportFormats()[i] == m_format));
    }
    m_hint->setText(ExportFormatLabel::hint(m_format));
    m_cancel->setEnabled(!m_running);
    m_export->setEnabled(!m_running);
    if (m_savedPath)
        m_savedLabel->setText(trPair(u"已保存 "_s, u"Saved "_s) + _fileName(*m_savedPath));
}

void ExportDialog::selectFormat(ExportFormat format)
{
    // Disabled chips stop clicks, but this method is public and can also be called directly.
    if (m_running)
        return;
    m_format = format;
    _refresh();
}

// Allowed during an export too, since the axis affects the preview and not the bytes written.
void ExportDialog::toggleAxis()
{
    m_axis = m_axis == ExportPreview::Axis::horizontal ? ExportPreview::Axis::vertical
                                                        : ExportPreview::Axis::horizontal;
    _refresh();
    _updatePreview();
}

// The smaller of the width that fits by height (A4 is 297/210, about 1.414 times as tall as wide,
// after 36 of margin) and the width less 56, held between 180 and 640. For 900 x 800 this is
// min(764 / 1.414, 844), about 540. For 300 x 200 the height allows only about 116, so 180 is used
// and the page is larger than the area.
double ExportDialog::pageWidthFor(QSize area)
{
    return std::clamp(std::min((area.height() - 36) / 1.4142857142857144, area.width() - 56.0), 180.0, 640.0);
}

void ExportDialog::_updatePreview()
{
    if (m_preview)
        m_preview->setInputs(m_text, pageWidthFor(m_paperBox->size()), m_axis);
}

// Qt lets the layout place its children before this handler runs, so the paper box already has its
// new size when the page width is taken from it.
void ExportDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    _updatePreview();
}

QCoro::Task<> ExportDialog::run()
{
    if (m_running)
        co_return;
    // Set up before the save location is asked for, because the dialog may go away during that
    // wait as well. The copies below serve the same end: nothing after a wait reads members
    // through this.
    ScreenGuard<ExportDialog> guard(this);
    const ExportFormat format = m_format;
    const QString text = m_text;
    const QString title = m_title;
    const Notify notify = m_notify;
    const std::optional<QString> path = ExportService::pickSavePath(this, title, format);
    ExportDialog *self = guard.get();
    // No path means the user backed out: the state is left untouched, including an error from an
    // earlier try.
    if (!path || !self)
        co_return;
    self->m_running = true;
    self->m_error.reset();
    self->_refresh();

    std::optional<QString> failure;
    try {
        const QByteArray bytes = co_await ExportService::buildExportBytes(text, title, format);
        // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed
        // open, short write or failed commit therefore leaves an existing file at that path as it
        // was.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw AppError(file.errorString());
    } catch (const AppError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Asked again because the dialog may have closed while the bytes were being built. With no
    // label left to show it, a failure goes to the log.
    self = guard.get();
    if (!self) {
        if (failure)
            qCWarning(lcExport) << "export failed after its dialog closed:" << *failure;
        co_return;
    }
    // Cleared on success and failure alike, so the controls come back and another try is possible
    // after an error.
    self->m_running = false;
    if (failure) {
        self->m_error = trPair(u"导出失败："_s, u"Export failed: "_s) + *failure;
    } else {
        self->m_savedPath = *path;
        if (notify)
            notify(trPair(u"已导出："_s, u"Exported: "_s) + _fileName(*path));
    }
    self->_refresh();
}

QCoro::Task<> showExportDialog(QWidget *parent, QString text, QString title, ExportDialog::Notify notify)
{
    // A QPointer, because the parent owns the dialog and may destroy it during the wait; it then
    // reads null and the deletion below is skipped.
    QPointer<ExportDialog> dialog = new ExportDialog(std::move(text), std::move(title), std::move(notify), parent);
    ModalBarrier::present(dialog, parent);
    co_await awaitAnswer(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}
