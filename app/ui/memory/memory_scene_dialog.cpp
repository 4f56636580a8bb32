/*
 * Builds the card for creating or editing a memory scene around a MemorySceneForm, which holds the
 * rules while the widgets only show them. The constructor fills the fields from the form and sends
 * chip clicks and edits back to it. _refresh() then copies the chosen icon and the error from the
 * form into the widgets. _submit() asks the form for a draft and closes the dialog only when it
 * gets one, so a refused name leaves the typed text in place.
 */
#include "app/ui/memory/memory_scene_dialog.h"

#include "app/common/tr.h"
#include "app/ui/widgets/chip_flow_layout.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/memory/memory_chip.h"
#include "app/ui/memory/memory_scene_icons.h"
#include "app/ui/widgets/dialog_result.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int _width = 460;
constexpr int _padX = 22;

} // namespace

MemorySceneDialog::MemorySceneDialog(std::optional<MemoryScene> initial, QWidget *parent)
    : QDialog(parent)
    , m_form(std::move(initial))
{
    // Both places are filled by one arg call, so a percent mark inside dialogFieldStyle() would
    // not be taken for a place to fill.
    ModalBarrier::makeCard(
        this, QStringLiteral("MemorySceneDialog"),
        QStringLiteral("QLineEdit, QPlainTextEdit { %1 } QLineEdit:focus, QPlainTextEdit:focus { border-color: %2; }")
            .arg(dialogFieldStyle(), Pal::accentText().name()));
    setFixedWidth(_width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_padX, 20, _padX, 16);
    column->setSpacing(8);

    m_title = new QLabel(m_form.title());
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(Pal::textStrong().name()));
    column->addWidget(m_title);
    auto *intro = new QLabel(trPair(QStringLiteral("按你关注的领域划分上下文（如：开发、营销、科研、投资）。"),
                                    QStringLiteral("Organize context by domain (e.g. Dev, Marketing, Research, Investing).")));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Pal::meta().name()));
    column->addWidget(intro);
    column->addSpacing(4);

    column->addWidget(dialogFieldLabel(trPair(QStringLiteral("场景名称"), QStringLiteral("Scene Name"))));
    m_name = new QLineEdit(m_form.initialName());
    m_name->setPlaceholderText(
        trPair(QStringLiteral("例如：开发、营销、产品思考"), QStringLiteral("e.g. Dev, Marketing, Product")));
    column->addWidget(m_name);
    m_error = new QLabel();
    // Plain text keeps QLabel from guessing that a message is markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Pal::danger().name()));
    column->addWidget(m_error);

    column->addWidget(dialogFieldLabel(trPair(QStringLiteral("图标"), QStringLiteral("Icon"))));
    auto *chips = new QWidget();
    auto *flow = new ChipFlowLayout(chips);
    for (const MemorySceneIcon &icon : memorySceneIcons()) {
        auto *chip = new MemoryChip(icon.glyph, memorySceneIconLabel(icon.key), chips);
        flow->addWidget(chip);
        // Chips are appended in the order of memorySceneIcons(), because _refresh() pairs chip and
        // icon by index alone.
        m_iconChips.append(chip);
        // The key is copied into the handler, and this as context ends the connection with the
        // dialog. The click only changes the form; _refresh() then sets all the chips, which keeps
        // a single one checked.
        connect(chip, &QAbstractButton::clicked, this, [this, key = icon.key] {
            m_form.selectIcon(key);
            _refresh();
        });
    }
    column->addWidget(chips);
    column->addSpacing(2);

    column->addWidget(dialogFieldLabel(trPair(QStringLiteral("场景定位（2–4 句话描述你在这个场景下的背景与追求）"),
                                              QStringLiteral("Scene Summary (2–4 sentences on your background and goals here)"))));
    m_summary = new QPlainTextEdit(m_form.initialSummary());
    // Without this the Tab key would type a tab into the summary instead of moving on to the
    // buttons.
    m_summary->setTabChangesFocus(true);
    m_summary->setPlaceholderText(
        trPair(QStringLiteral("例如：我是独立开发者，主力技术栈是 Qt 和 Python，偏好简洁、可维护、本地优先的架构。"),
               QStringLiteral("e.g. I'm an indie developer working mainly with Qt and Python, and I prefer clean, "
                              "maintainable, local-first architecture.")));
    // The field is held between two and three text lines plus 20 pixels: a line spacing of 17
    // gives 54 to 71.
    const int line = QFontMetrics(fontWithPixelSize(font(), 13)).lineSpacing();
    m_summary->setMinimumHeight(line * 2 + 20);
    m_summary->setMaximumHeight(line * 3 + 20);
    column->addWidget(m_summary);

    column->addSpacing(8);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton *cancel = dialogButton(L10n::cancel(), false);
    m_submit = dialogButton(m_form.submitLabel(), true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    // textEdited fires for typing but not for setText(), so the error goes away as soon as the
    // user changes the name.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        m_form.clearError();
        _refresh();
    });
    connect(m_name, &QLineEdit::returnPressed, this, &MemorySceneDialog::_submit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &MemorySceneDialog::_submit);

    setWindowTitle(m_form.title());
    setFocusProxy(m_name);
    // Needed once here, or no chip would show the opening icon and the empty error label would
    // take up room.
    _refresh();
}

void MemorySceneDialog::_submit()
{
    // A refused submit also resets m_result, so result() holds a draft only when accept() follows.
    m_result = m_form.submit(m_name->text(), m_summary->toPlainText());
    if (m_result)
        accept();
    else
        _refresh();
}

void MemorySceneDialog::_refresh()
{
    const QList<MemorySceneIcon> &icons = memorySceneIcons();
    // A scene whose stored icon key is not in the table leaves every chip unchecked.
    for (qsizetype i = 0; i < icons.size(); ++i)
        m_iconChips[i]->setChecked(icons[i].key == m_form.icon());
    m_error->setVisible(m_form.error().has_value());
    m_error->setText(m_form.error().value_or(QString()));
}

QCoro::Task<std::optional<MemorySceneDraft>> showMemorySceneDialog(QWidget *parent, std::optional<MemoryScene> initial)
{
    auto *dialog = new MemorySceneDialog(std::move(initial), parent);
    // The name field is passed along as the widget that matters for focus.
    return awaitDialogResult(dialog, parent, dialog->nameField());
}
