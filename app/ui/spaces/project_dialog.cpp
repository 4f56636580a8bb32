/*
 * Builds the Space dialog's widgets and keeps them in step with a ProjectForm, which holds the
 * mode, the chosen parent, the error and the open state of the options. Signal handlers change the
 * form first and then call _refresh(), which copies the form's state back to the widgets. The
 * typed texts stay in the fields until _submit() hands them to the form, whose result, if there is
 * one, accepts the dialog. Choosing a folder is asynchronous, so that path checks that the dialog
 * still exists and is shown before it writes to the field.
 */
#include "app/ui/spaces/project_dialog.h"

#include "app/common/file_dialog.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/sidebar_glyph_button.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/widgets/dialog_result.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/theme/ui_text.h"
#include "app/ui/theme/display_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int _width = 420;
constexpr int _padX = 22;
// 420 - 2 * 22 = 376 px, the width left between the side margins.
constexpr int _fieldWidth = _width - 2 * _padX;

// The platform's choose-a-folder panel, opened at start.
QCoro::Task<std::optional<QString>> _nativeFolderPanel(QWidget *parent, QString start)
{
    // The parent owns the panel and may be destroyed during the wait; the QPointer then turns null
    // instead of dangling.
    QPointer<QFileDialog> panel = new QFileDialog(parent);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, trPair(QStringLiteral("选择本地目录"), QStringLiteral("Choose Folder")));
    panel->setWindowTitle(trPair(QStringLiteral("选择本地目录"), QStringLiteral("Choose Folder")));
    if (!start.isEmpty())
        panel->setDirectory(start);
    fitFileDialog(panel);
    // open() returns at once, so the coroutine waits for finished without a nested event loop.
    panel->open();
    const std::optional<int> answer = co_await awaitAnswer(static_cast<QDialog *>(panel.data()), &QDialog::finished);
    if (!panel)
        co_return std::nullopt;
    // Deletion happens later in the event loop, so reading selectedFiles() on the next line is
    // still valid.
    panel->deleteLater();
    const QStringList chosen = panel->selectedFiles();
    // An absent answer also compares unequal to Accepted, so it counts as cancelled.
    if (answer != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

// The "More options" toggle: a chevron and its text.
class MoreToggle final : public QAbstractButton {
public:
    explicit MoreToggle(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFont(fontWithPixelSize(font(), 12));
        setFixedHeight(24);
    }
    // 18 px is the 14 px chevron plus a 4 px gap, the same offset at which paintEvent() starts the
    // text; 4 px are spare at the end.
    QSize sizeHint() const override { return {18 + QFontMetrics(font()).horizontalAdvance(text()) + 4, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        LineGlyph::paint(painter, QRectF(0, (height() - 14) / 2.0, 14, 14),
                            isChecked() ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight, Pal::meta());
        painter.setPen(underMouse() ? Pal::text() : Pal::meta());
        painter.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// Creates the widgets from the form's first values, then sets the parent choice, then connects the
// signals, and calls _refresh() last because that reads nearly all of the parts. Widgets made
// without a parent get one when their layout takes them.
ProjectDialog::ProjectDialog(const QList<Project> &projects, std::optional<Project> initial,
                             std::optional<QString> initialParentUuid, QWidget *parent)
    : QDialog(parent)
    , m_form(projects, std::move(initial), std::move(initialParentUuid))
    , m_chooseFolder(_nativeFolderPanel)
{
    // The combo box gets the same field style as the text fields, plus 26 px on the right for the
    // chevron laid over it further down; its own arrow is styled away.
    ModalBarrier::makeCard(
        this, QStringLiteral("ProjectDialog"),
        QStringLiteral("QLineEdit, QPlainTextEdit { %1 }"
                       "QLineEdit:focus, QPlainTextEdit:focus { border-color: %2; }"
                       "QComboBox { %1 padding-right: 26px; }"
                       "QComboBox::drop-down { border: none; background: transparent; width: 26px; }"
                       "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                       "QComboBox QAbstractItemView { background: %3; color: %4; border: 1px solid %5;"
                       " selection-background-color: %6; selection-color: %7; outline: 0; }")
            .arg(dialogFieldStyle(), Pal::accentText().name(), Pal::sheet().name(), Pal::text().name(),
                 Pal::border().name(), Pal::accentTint().name(), Pal::accentText().name()));
    setFixedWidth(_width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_padX, 20, _padX, 16);
    column->setSpacing(8);
    // Ties the dialog's size to the layout's hint, so it grows and shrinks as the options, the
    // error or the notice appear and vanish. The fixed field widths keep the width steady
    // meanwhile: 376 + 2 * 22 = 420.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_title = new QLabel();
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("projectTitle"));
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(Pal::textStrong().name()));
    column->addWidget(m_title);

    m_parentRow = new QWidget();
    auto *parentRow = new QHBoxLayout(m_parentRow);
    parentRow->setContentsMargins(0, 0, 0, 0);
    parentRow->setSpacing(4);
    m_parentIcon = new QLabel();
    m_parentIcon->setPixmap(LineGlyph::icon(LineGlyphKind::SubArrow, Pal::dim(), 13).pixmap(13, 13));
    m_parentLine = new QLabel();
    // The line holds a path made of user-given Space names; plain text keeps markup in a name from
    // being interpreted.
    m_parentLine->setTextFormat(Qt::PlainText);
    m_parentLine->setObjectName(QStringLiteral("projectParentLine"));
    m_parentLine->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Pal::dim().name()));
    // 17 px is the 13 px icon plus the row's spacing of 4, which leaves 376 - 17 = 359 px.
    // _refresh() elides the path to this width.
    m_parentLine->setFixedWidth(_fieldWidth - 17);
    parentRow->addWidget(m_parentIcon);
    parentRow->addWidget(m_parentLine, 1);
    column->addWidget(m_parentRow);
    column->addSpacing(4);

    column->addWidget(dialogFieldLabel(trPair(QStringLiteral("空间名称"), QStringLiteral("Space Name"))));
    m_name = new QLineEdit(m_form.initialName());
    m_name->setObjectName(QStringLiteral("projectName"));
    m_name->setFixedWidth(_fieldWidth);
    column->addWidget(m_name);
    m_error = new QLabel();
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("projectError"));
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 11.5px;").arg(Pal::goldText().name()));
    column->addWidget(m_error);

    m_moreToggle = new MoreToggle(this);
    m_moreToggle->setObjectName(QStringLiteral("projectMoreToggle"));
    m_moreToggle->setText(trPair(QStringLiteral("更多选项（上级空间、简介、关联本地目录）"),
                                 QStringLiteral("More options (parent Space, brief, local folder)")));
    column->addWidget(m_moreToggle);

    m_more = new QWidget();
    m_more->setObjectName(QStringLiteral("projectMore"));
    auto *more = new QVBoxLayout(m_more);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(8);
    // Without candidates there is no combo box and m_parentChoice stays null, so later uses must
    // test it.
    if (!m_form.parentCandidates().isEmpty()) {
        more->addWidget(
            dialogFieldLabel(trPair(QStringLiteral("上级空间（最多 3 层）"), QStringLiteral("Parent Space (up to 3 levels)"))));
        m_parentChoice = new QComboBox();
        m_parentChoice->setObjectName(QStringLiteral("projectParent"));
        m_parentChoice->setFixedWidth(_fieldWidth);
        // Keeps the size hint from following the longest path; long paths are elided in the list
        // instead.
        m_parentChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_parentChoice->view()->setTextElideMode(Qt::ElideRight);
        // The style's own arrow box would sit on the field's colour; a chevron
        // of the interface takes its place.
        auto *chevron = new QLabel(m_parentChoice);
        // Clicks pass through the chevron to the combo box beneath, which opens its list.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        chevron->setPixmap(LineGlyph::icon(LineGlyphKind::ChevronDown, Pal::meta(), 14).pixmap(14, 14));
        chevron->setFixedSize(14, 14);
        auto *arrowRow = new QHBoxLayout(m_parentChoice);
        arrowRow->setContentsMargins(0, 0, 10, 0);
        arrowRow->addStretch(1);
        arrowRow->addWidget(chevron, 0, Qt::AlignVCenter);
        // Row 0 carries no data. The change handler reads that invalid variant as no parent, so
        // this item must stay first and without a uuid.
        m_parentChoice->addItem(trPair(QStringLiteral("无（顶层空间）"), QStringLiteral("None (Top-level Space)")));
        for (const ProjectTreeNode &candidate : m_form.parentCandidates())
            m_parentChoice->addItem(candidate.path, candidate.project.uuid);
        more->addWidget(m_parentChoice);
        more->addSpacing(2);
    }
    more->addWidget(dialogFieldLabel(trPair(QStringLiteral("空间简介（可选）"), QStringLiteral("Brief (optional)"))));
    m_brief = new QPlainTextEdit(m_form.initialBrief());
    m_brief->setObjectName(QStringLiteral("projectBrief"));
    m_brief->setPlaceholderText(
        trPair(QStringLiteral("一句话记下背景、范围或目标"), QStringLiteral("One-line background, scope, or goal")));
    // Tab moves to the next field instead of inserting a tab character into the brief.
    m_brief->setTabChangesFocus(true);
    m_brief->setFixedWidth(_fieldWidth);
    // Room for two lines of 13 px text plus 20 px; a line spacing of 17, for example, gives 2 * 17
    // + 20 = 54.
    m_brief->setFixedHeight(QFontMetrics(fontWithPixelSize(font(), 13)).lineSpacing() * 2 + 20);
    more->addWidget(m_brief);
    more->addSpacing(2);
    more->addWidget(dialogFieldLabel(trPair(QStringLiteral("关联本地目录（可选，供文件管理器跳转与 Agent 自动匹配）"),
                                  QStringLiteral("Local folder (optional, for file manager jump & Agent matching)"))));
    m_folder = new QLineEdit(m_form.initialFolder());
    m_folder->setObjectName(QStringLiteral("projectFolder"));
    m_folder->setPlaceholderText(QStringLiteral("/home/.../my-project"));
    m_folder->setFixedWidth(_fieldWidth);
    // Typed text stops 26 px before the right edge, where the folder button lies inside the field.
    m_folder->setTextMargins(0, 0, 26, 0);
    m_folderButton =
        new SidebarGlyphButton(LineGlyphKind::Folder, 26, 16, SidebarGlyphButton::Look::Accent, m_folder);
    m_folderButton->setObjectName(QStringLiteral("projectFolderButton"));
    m_folderButton->setToolTip(trPair(QStringLiteral("选择目录"), QStringLiteral("Choose folder")));
    auto *folderRow = new QHBoxLayout(m_folder);
    folderRow->setContentsMargins(0, 0, 4, 0);
    folderRow->addStretch(1);
    folderRow->addWidget(m_folderButton, 0, Qt::AlignVCenter);
    more->addWidget(m_folder);
    m_folderNotice = new QLabel(m_form.folderNotice());
    m_folderNotice->setObjectName(QStringLiteral("projectFolderNotice"));
    m_folderNotice->setTextFormat(Qt::PlainText);
    m_folderNotice->setWordWrap(true);
    m_folderNotice->setFixedWidth(_fieldWidth);
    m_folderNotice->setStyleSheet(QStringLiteral("color: %1; font-size: 11.5px;").arg(Pal::goldText().name()));
    more->addWidget(m_folderNotice);
    // Starts unticked, so writing back to an unconfirmed folder takes a deliberate click.
    m_allowWriteBack = new QCheckBox(m_form.allowWriteBackText());
    m_allowWriteBack->setObjectName(QStringLiteral("projectAllowWriteBack"));
    m_allowWriteBack->setCursor(Qt::PointingHandCursor);
    m_allowWriteBack->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Pal::text().name()));
    more->addWidget(m_allowWriteBack);
    column->addWidget(m_more);

    column->addSpacing(8);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton *cancel = dialogButton(L10n::cancel(), false);
    cancel->setObjectName(QStringLiteral("projectCancel"));
    m_submit =
        dialogButton(m_form.editMode() ? L10n::save() : trPair(QStringLiteral("创建"), QStringLiteral("Create")), true);
    m_submit->setObjectName(QStringLiteral("projectSubmit"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    if (m_parentChoice) {
        // findData() gives -1 for an unknown uuid, which the max() below turns into row 0, the top
        // level. The row is set before the signal is connected, so this first choice does not go
        // back into the form.
        const int index = m_form.selectedParent() ? m_parentChoice->findData(*m_form.selectedParent()) : 0;
        m_parentChoice->setCurrentIndex(std::max(0, index));
        connect(m_parentChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QVariant uuid = m_parentChoice->itemData(index);
            m_form.selectParent(uuid.isValid() ? std::optional<QString>(uuid.toString()) : std::nullopt);
            _refresh();
        });
    }
    // textEdited fires for the user's typing but not for setText(), so the error goes away only
    // when the user edits the name.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        m_form.clearError();
        _refresh();
    });
    connect(m_name, &QLineEdit::returnPressed, this, &ProjectDialog::_submit);
    // The click has already flipped the button's own checked state; _refresh() then sets it again
    // from the form, which decides whether the options are open.
    connect(m_moreToggle, &QAbstractButton::clicked, this, [this] {
        m_form.toggleMoreOptions();
        _refresh();
    });
    connect(m_folderButton, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    // Unlike textEdited, textChanged also fires when chooseFolder() sets the text, so the notice
    // and the box follow a chosen folder as well as a typed one.
    connect(m_folder, &QLineEdit::textChanged, this, &ProjectDialog::_refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &ProjectDialog::_submit);

    setFocusProxy(m_name);
    // Needs the fields and labels created above, and gives the title, the hint and the visibility
    // of the optional parts their first state.
    _refresh();
}

// Stores the result before accept(), so code that reacts to the dialog finishing can already read
// it. Without a result the dialog stays open and the refresh shows the form's error.
void ProjectDialog::_submit()
{
    m_result = m_form.submit(m_name->text(), m_brief->toPlainText(), m_folder->text(), m_allowWriteBack->isChecked());
    if (m_result)
        accept();
    else
        _refresh();
}

// Copies the form's state to the widgets and can be called any number of times. It leaves the
// typed texts alone; of these it reads just the folder, to decide on the notice.
void ProjectDialog::_refresh()
{
    setWindowTitle(m_form.title());
    m_title->setText(m_form.title());
    // The line is for creating under a parent; when editing, the parent shows in the combo box
    // alone.
    const std::optional<QString> parentPath = m_form.subSpaceMode() ? m_form.selectedParentPath() : std::nullopt;
    m_parentRow->setVisible(parentPath.has_value());
    if (parentPath) {
        const QString line = trPair(QStringLiteral("上级："), QStringLiteral("Parent: ")) + displayText(*parentPath);
        // The tooltip keeps the whole path, since the label may show it cut off with an ellipsis.
        m_parentLine->setToolTip(plainToolTip(line));
        m_parentLine->setText(
            QFontMetrics(m_parentLine->font()).elidedText(line, Qt::ElideRight, m_parentLine->width()));
    }
    m_name->setPlaceholderText(m_form.nameHint());
    m_error->setVisible(m_form.error().has_value());
    m_error->setText(m_form.error().value_or(QString()));
    m_moreToggle->setVisible(!m_form.editMode());
    m_moreToggle->setChecked(m_form.moreOptionsOpen());
    m_more->setVisible(m_form.moreOptionsOpen());
    // The notice and its box share one condition: they show while the field still holds the edited
    // Space's unconfirmed folder, and go as soon as another path is entered.
    const bool unconfirmed = m_form.folderNeedsConfirmation(m_folder->text());
    m_folderNotice->setVisible(unconfirmed);
    m_allowWriteBack->setVisible(unconfirmed);
}

// The start path is read before the wait; afterwards the dialog is reached through the guard, as
// this may be gone by then.
QCoro::Task<> ProjectDialog::chooseFolder()
{
    ScreenGuard<ProjectDialog> screen(this);
    const std::optional<QString> chosen = co_await m_chooseFolder(this, trimText(m_folder->text()));
    ProjectDialog *self = screen.get();
    // A dialog that was closed but not yet deleted passes the guard, so visibility is tested too.
    // A cancelled chooser leaves the field as it was.
    if (!self || !chosen || !self->isVisible())
        co_return;
    self->m_folder->setText(*chosen);
}

// Not a coroutine itself: the dialog is built before this returns, and the task handed back is the
// one from awaitDialogResult().
QCoro::Task<std::optional<ProjectFormResult>> showProjectDialog(QWidget *parent, QList<Project> projects,
                                                                std::optional<Project> initial,
                                                                std::optional<QString> initialParentUuid)
{
    auto *dialog = new ProjectDialog(projects, std::move(initial), std::move(initialParentUuid), parent);
    return awaitDialogResult(dialog, parent, dialog->nameField());
}
