/*
 * Builds the card form's widgets once, in the constructor, and keeps the choices in m_form: a
 * click on a chip, segment or pin changes the form, then _refresh writes the form's state back to
 * the widgets. The text fields work the other way round: they hold their own text, and the form
 * sees it when _submit passes it in. A draft the form accepts lands in m_result and closes the
 * dialog; otherwise _refresh shows the error. showMemoryItemDialog wraps this into one awaitable
 * call.
 */
#include "app/ui/memory/memory_item_dialog.h"

#include "app/common/tr.h"
#include "app/ui/widgets/chip_flow_layout.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/theme/display_text.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/memory/memory_chip.h"
#include "app/ui/memory/memory_scene_icons.h"
#include "app/ui/widgets/dialog_result.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int _width = 540;
constexpr int _padX = 22;
constexpr int _padTop = 20;
constexpr int _padBottom = 16;
constexpr MemoryItemKind _kinds[] = {MemoryItemKind::Knowledge, MemoryItemKind::Principle, MemoryItemKind::Example};

// One of the three kind segments: accent border, accent text and bold
// while selected.
class KindSegment final : public QAbstractButton {
public:
    KindSegment(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        // Has to come before the shortcut is cleared, since setText derives a new one from an "&"
        // each time it runs.
        setText(text);
        // Painted as written: an "&" of the label ("Knowledge & Context")
        // makes no shortcut.
        setShortcut(QKeySequence());
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The hint ignores the label on purpose of the layout: with equal stretch the three segments
    // share the row evenly, (540 - 44 - 12) / 3, about 161 px each, and a long label is elided
    // instead of widening its segment.
    QSize sizeHint() const override { return {60, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        painter.setPen(QPen(selected ? Pal::accent() : Pal::border(), 1));
        painter.setBrush(selected ? Pal::accentTint() : (underMouse() ? Pal::cardAlt() : Qt::transparent));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setFont(fontWithPixelSize(font(), 12, selected ? QFont::Bold : QFont::Normal));
        painter.setPen(selected ? Pal::accentText() : Pal::text());
        // Measured with the painter's metrics, not the widget's, because the painter may hold the
        // wider bold font. The 12 px are the 6 px inset on both sides.
        painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12));
    }
};

// The core-memory row: a push pin, filled in the accent colour while
// pinned, and its sentence. A click anywhere on the row flips it.
class PinToggle final : public QAbstractButton {
public:
    explicit PinToggle(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setText(trPair(QStringLiteral("设为本场景核心记忆（排在最前，优先进入 Agent 上下文）"),
                       QStringLiteral("Pin as core memory (prioritized first in Agent context)")));
        setFont(fontWithPixelSize(font(), 12));
        setFixedHeight(26);
    }
    // 24 is the 18 px pin cell plus a 6 px gap, the same offset at which paintEvent starts the
    // text.
    QSize sizeHint() const override { return {24 + QFontMetrics(font()).horizontalAdvance(text()), 26}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(memoryIconFont(17));
        if (isChecked()) {
            painter.setPen(Pal::accent());
            painter.drawText(QRect(0, 0, 18, height()), Qt::AlignCenter, QString(QChar(MemoryGlyph::pushPin)));
        } else {
            // The font has the filled pin only: its outline stands for the
            // unpinned state.
            QPainterPath path;
            const QFontMetricsF metrics(painter.font());
            const QString pin(QChar(MemoryGlyph::pushPin));
            // addText places the baseline, not a box, so the centring is worked out by hand. In a
            // 26 px row, an ascent of 17 and a descent of 0 put the baseline at 21.5, and the
            // glyph spans 4.5 to 21.5, centred on 13.
            path.addText(QPointF((18 - metrics.horizontalAdvance(pin)) / 2,
                                 (height() + metrics.ascent() - metrics.descent()) / 2),
                         painter.font(), pin);
            painter.strokePath(path, QPen(Pal::meta(), 1.1));
        }
        // Back to the text font; this must stay below the pin, which is measured and drawn with
        // the icon font still set on the painter.
        painter.setFont(font());
        painter.setPen(isChecked() ? Pal::accentText() : Pal::text());
        painter.drawText(QRect(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 24));
    }
};

QLabel *_plainLabel(const QString &css)
{
    auto *label = new QLabel();
    // Keeps Qt from detecting markup in the text and rendering it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(css);
    return label;
}

} // namespace

MemoryItemDialog::MemoryItemDialog(QList<MemoryScene> scenes, MemoryItemDialogOptions options, QWidget *parent)
    : QDialog(parent)
    , m_form(std::move(scenes), std::move(options))
{
    ModalBarrier::makeCard(
        this, QStringLiteral("MemoryItemDialog"),
        QStringLiteral("QLineEdit, QPlainTextEdit { %1 } QLineEdit:focus, QPlainTextEdit:focus { border-color: %2; }"
                       "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
            .arg(dialogFieldStyle(), Pal::accentText().name()));
    // With the width fixed, the wrapped labels settle the height, which heightForWidth reports.
    setFixedWidth(_width);

    // Created without a parent; the scroll area takes ownership in setWidget.
    m_body = new QWidget();
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(_padX, _padTop, _padX, 0);
    column->setSpacing(8);

    m_title = _plainLabel(QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(Pal::textStrong().name()));
    m_title->setText(m_form.title());
    column->addWidget(m_title);
    column->addSpacing(4);

    if (m_form.showsSceneChooser()) {
        column->addWidget(dialogFieldLabel(trPair(QStringLiteral("归属场景"), QStringLiteral("Scene"))));
        auto *chips = new QWidget();
        auto *flow = new ChipFlowLayout(chips);
        for (const MemoryScene &scene : m_form.scenes()) {
            // The stored name, as the user typed it, not the shown one.
            auto *chip = new MemoryChip(QChar(), displayText(scene.displayName()), chips);
            flow->addWidget(chip);
            m_sceneChips.append(chip);
            // The uuid is copied into the handler, as the loop's reference does not outlive the
            // constructor. The signal is clicked, not toggled, so the setChecked calls in _refresh
            // do not trigger the handler again.
            connect(chip, &QAbstractButton::clicked, this, [this, uuid = scene.uuid] {
                m_form.selectScene(uuid);
                _refresh();
            });
        }
        column->addWidget(chips);
        column->addSpacing(2);
    }

    column->addWidget(dialogFieldLabel(trPair(QStringLiteral("卡片类型"), QStringLiteral("Card Type"))));
    auto *kinds = new QHBoxLayout();
    kinds->setSpacing(6);
    // The buttons are appended in the order of _kinds, and _refresh pairs the two by index, so the
    // orders must stay the same.
    for (MemoryItemKind kind : _kinds) {
        auto *segment = new KindSegment(memoryItemKindSectionTitle(kind), m_body);
        kinds->addWidget(segment, 1);
        m_kindButtons.append(segment);
        connect(segment, &QAbstractButton::clicked, this, [this, kind] {
            m_form.selectKind(kind);
            _refresh();
        });
    }
    column->addLayout(kinds);
    m_hint = _plainLabel(QStringLiteral("color: %1; font-size: 11.5px;").arg(Pal::meta().name()));
    column->addWidget(m_hint);
    column->addSpacing(2);

    // Left empty, like the content and rationale labels below: their wording depends on the kind,
    // and _refresh fills it in.
    m_titleLabel = dialogFieldLabel(QString());
    column->addWidget(m_titleLabel);
    m_titleField = new QLineEdit(m_form.initialTitle());
    column->addWidget(m_titleField);
    m_error = _plainLabel(QStringLiteral("color: %1; font-size: 12px;").arg(Pal::danger().name()));
    column->addWidget(m_error);

    m_contentLabel = dialogFieldLabel(QString());
    column->addWidget(m_contentLabel);
    m_content = new QPlainTextEdit(m_form.initialContent());
    // Tab moves on to the next field instead of inserting a tab character, so the form can be
    // walked through by keyboard.
    m_content->setTabChangesFocus(true);
    column->addWidget(m_content);

    m_rationaleLabel = dialogFieldLabel(QString());
    column->addWidget(m_rationaleLabel);
    m_rationale = new QPlainTextEdit(m_form.initialRationale());
    m_rationale->setTabChangesFocus(true);
    const int line = QFontMetrics(fontWithPixelSize(font(), 13)).lineSpacing();
    // Room for one to two lines: with a line spacing of 17 px the field is 37 to 54 px high.
    m_rationale->setMinimumHeight(line + 20);
    m_rationale->setMaximumHeight(line * 2 + 20);
    column->addWidget(m_rationale);

    m_pin = new PinToggle(m_body);
    column->addWidget(m_pin);
    column->addSpacing(6);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Called once the body has its layout, as QScrollArea requires; a layout added later would
    // leave the body without a proper size.
    m_scroll->setWidget(m_body);

    m_footer = new QWidget();
    auto *buttons = new QHBoxLayout(m_footer);
    buttons->setContentsMargins(_padX, 8, _padX, _padBottom);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton *cancel = dialogButton(L10n::cancel(), false);
    m_submit = dialogButton(m_form.submitLabel(), true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_scroll, 1);
    outer->addWidget(m_footer);

    // textEdited fires for the user's typing and not for setText, so the error goes away once the
    // user starts to correct the title.
    connect(m_titleField, &QLineEdit::textEdited, this, [this] {
        m_form.clearError();
        _refresh();
    });
    // The click has already flipped the button's own check state; the form is flipped separately,
    // and _refresh then makes the button follow the form.
    connect(m_pin, &QAbstractButton::clicked, this, [this] {
        m_form.togglePinned();
        _refresh();
    });
    // Rejecting leaves m_result empty, because _submit accepts the dialog whenever it has filled
    // it.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &MemoryItemDialog::_submit);

    setWindowTitle(m_form.title());
    // Focus given to the dialog itself goes on to the title field.
    setFocusProxy(m_titleField);
    // Must come last: _refresh uses the widgets without null checks, and it supplies the first
    // texts, check marks and field heights.
    _refresh();
}

int MemoryItemDialog::heightForWidth(int width) const
{
    // Adds the body's full height to the footer's, since the scroll area between them does not
    // pass on a height that depends on width. The outer layout has no margins or spacing, so
    // nothing else counts. The body's wrapped labels are what make its layout answer; without
    // height-for-width items QWidget returns -1.
    return m_body->heightForWidth(width) + m_footer->sizeHint().height();
}

void MemoryItemDialog::_submit()
{
    // The texts go in as typed and the form trims them. A refusal assigns an empty result and
    // leaves the fields alone, so the user can go on editing.
    m_result = m_form.submit(m_titleField->text(), m_content->toPlainText(), m_rationale->toPlainText());
    if (m_result)
        accept();
    else
        _refresh();
}

// Brings the widgets in line with m_form and can be repeated at no risk of recursion, as
// setChecked emits no clicked signal. It is needed even when the choice stays the same: clicking a
// selected chip or segment unchecks the button, and this checks it again.
void MemoryItemDialog::_refresh()
{
    const QList<MemoryScene> &scenes = m_form.scenes();
    // Chips were appended in the order of the form's scenes, so index i means the same scene in
    // both lists. With the chooser hidden there are no chips and the loop does nothing.
    for (qsizetype i = 0; i < m_sceneChips.size(); ++i)
        m_sceneChips[i]->setChecked(scenes[i].uuid == m_form.sceneUuid());
    for (qsizetype i = 0; i < m_kindButtons.size(); ++i)
        m_kindButtons[i]->setChecked(_kinds[i] == m_form.kind());
    m_pin->setChecked(m_form.pinned());
    m_hint->setText(memoryItemKindHint(m_form.kind()));
    m_titleLabel->setText(m_form.titleLabel());
    m_titleField->setPlaceholderText(m_form.titlePlaceholder());
    m_contentLabel->setText(m_form.contentLabel());
    m_content->setPlaceholderText(m_form.contentPlaceholder());
    m_rationaleLabel->setText(m_form.rationaleLabel());
    m_rationale->setPlaceholderText(m_form.rationalePlaceholder());
    // Line height 1.5 of 13 px text, plus the field's padding.
    const auto [fewest, most] = m_form.contentLines();
    // Whole-number arithmetic, multiplied first: a font height of 16 gives 24 px a line. Knowledge
    // and principle cards, with 3 to 5 lines, then get 86 to 134 px; examples, with 4 to 7, get
    // 110 to 182 px.
    const int line = QFontMetrics(fontWithPixelSize(font(), 13)).height() * 3 / 2;
    m_content->setMinimumHeight(fewest * line + 14);
    m_content->setMaximumHeight(most * line + 14);
    m_error->setVisible(m_form.error().has_value());
    m_error->setText(m_form.error().value_or(QString()));
    // A new kind, hint or error can change the height the dialog wants, so the cached layout
    // information has to be dropped.
    updateGeometry();
}

// Not a coroutine itself: both arguments are moved into the dialog right away, and the caller gets
// the task of awaitDialogResult.
QCoro::Task<std::optional<MemoryItemDraft>> showMemoryItemDialog(QWidget *parent, QList<MemoryScene> scenes,
                                                                 MemoryItemDialogOptions options)
{
    auto *dialog = new MemoryItemDialog(std::move(scenes), std::move(options), parent);
    return awaitDialogResult(dialog, parent, dialog->titleField());
}
