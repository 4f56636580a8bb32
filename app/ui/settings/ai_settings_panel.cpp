/*
 * Connects the AI settings widgets to an AiSettingsForm and runs the stored load, connection test,
 * save and clear as coroutines. Text travels from the widgets to the form through readFields(),
 * the form applies its rules, and refresh() writes the result back, so the fields have to be read
 * before a refresh that could overwrite them. Each coroutine takes a ScreenGuard before it waits
 * and afterwards goes on only through the pointer the guard returns, because the panel can be
 * destroyed meanwhile. The dialog function at the end hosts the panel alone and turns its closing
 * into an optional answer.
 */
#include "app/ui/settings/ai_settings_panel.h"

#include "app/ai/ai_client.h"
#include "app/ai/ai_exception.h"
#include "app/ai/ai_preset.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/widgets/chip_flow_layout.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/screen_guard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int dialogWidth = 460;
// The dialog's answers besides a press beside it (rejected: nothing).
constexpr int closedSaved = 1;
// Both codes differ from 0, the result of QDialog::reject(), so Cancel can be told from a
// dismissal.
constexpr int closedCancelled = 2;

// The palette's colours are written into the returned string, so a theme change needs the style
// built and set again, which retranslate() does.
QString _buttonStyle(bool primary)
{
    return primary ? u"QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                     u" padding: 6px 16px; font-size: 13px; font-weight: 600; }"
                     u"QPushButton:disabled { background: %2; }"_s.arg(Pal::accent().name(), Pal::dim().name())
                   : u"QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 7px;"
                     u" padding: 6px 14px; font-size: 13px; } QPushButton:hover { background: %3; }"
                     u"QPushButton:disabled { color: %4; }"_s.arg(Pal::text().name(), Pal::border().name(),
                                                                Pal::cardAlt().name(), Pal::dim().name());
}

// Auto-default is off because QDialog would otherwise let Enter in a text field press one of these
// buttons. The "primary" property is read back in retranslate() to choose the style.
QPushButton *_button(bool primary)
{
    auto *button = new QPushButton();
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setProperty("primary", primary);
    return button;
}

QLabel *_label()
{
    auto *label = new QLabel();
    label->setWordWrap(true);
    // The status line can carry the endpoint's own error text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Creates the widgets without their translated texts and colours, which retranslate() and
// refresh() supply. The stored settings are requested last, when every widget that the
// continuation of load() writes to exists.
AiSettingsPanel::AiSettingsPanel(bool embedded, QWidget *parent)
    : SettingsPanelFrame(LineGlyphKind::Sparkle, embedded, parent)
{
    setObjectName(u"AiSettingsPanel"_s);

    // The chips wrap onto further lines where the panel is narrow.
    auto *chipRows = new QWidget();
    chipRows->setObjectName(u"AiPresetChips"_s);
    auto *chips = new ChipFlowLayout(chipRows, 6);
    for (const AiPreset &preset : AiPreset::all()) {
        QPushButton *chip = _button(false);
        // presetChip() finds the chip by this name.
        chip->setObjectName(u"preset-"_s + preset.id);
        const QString id = preset.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { pickPreset(id); });
        chips->addWidget(chip);
        // The list keeps the order of AiPreset::all(); retranslate() and refresh() pair chips and
        // presets by index.
        m_chips.append(chip);
    }
    content()->addWidget(chipRows);

    // Label and edit are references to the member pointers, so the lambda creates the widgets and
    // stores them in one go. A suffix, if given, sits to the right of the edit, which takes the
    // remaining width.
    auto field = [this](QLabel *&label, QLineEdit *&edit, QWidget *suffix) {
        label = _label();
        edit = new QLineEdit();
        // textEdited fires for typing but not for setText(). With textChanged, the first setText()
        // in refresh() would run readFields() and copy the old key and model from the other two
        // edits back over the form.
        connect(edit, &QLineEdit::textEdited, this, [this] { readFields(); });
        content()->addWidget(label);
        auto *row = new QHBoxLayout();
        row->addWidget(edit, 1);
        if (suffix)
            row->addWidget(suffix);
        content()->addLayout(row);
    };
    // Made before the rows, because the key row takes it as its suffix.
    m_eye = _button(false);
    m_eye->setObjectName(u"KeyEye"_s);
    connect(m_eye, &QPushButton::clicked, this, [this] {
        // Only the flag changes here. Typed text survives the refresh because each edit has
        // already been copied into the form.
        m_form.keyHidden = !m_form.keyHidden;
        refresh();
    });
    field(m_baseUrlLabel, m_baseUrl, nullptr);
    field(m_keyLabel, m_key, m_eye);
    field(m_modelLabel, m_model, nullptr);
    m_baseUrl->setPlaceholderText(AiPreset::byId(u"deepseek"_s).baseUrl);
    m_key->setPlaceholderText(u"sk-..."_s);
    m_model->setPlaceholderText(u"deepseek-flash"_s);

    m_status = _label();
    m_status->setObjectName(u"AiStatus"_s);
    m_status->hide();
    content()->addWidget(m_status);
    m_privacy = _label();
    content()->addWidget(m_privacy);

    auto *buttons = new QHBoxLayout();
    m_test = _button(false);
    m_clear = _button(false);
    m_cancel = _button(false);
    m_save = _button(true);
    buttons->addWidget(m_test);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    // Inside the settings dialog there is no dialog of the panel's own to cancel.
    m_cancel->setVisible(!embedded);
    content()->addLayout(buttons);
    // The tasks returned by these coroutines are dropped; they run on without an owner, so each
    // has to check for itself that the panel still exists.
    connect(m_test, &QPushButton::clicked, this, [this] { test(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit closeRequested(false); });

    rebuild();
    load();
}

// Gives null when no chip carries the id.
QPushButton *AiSettingsPanel::presetChip(const QString &id) const
{
    for (QPushButton *chip : m_chips) {
        if (chip->objectName() == u"preset-"_s + id)
            return chip;
    }
    return nullptr;
}

QString AiSettingsPanel::heading() const
{
    return trPair(u"AI 精读配置（BYOK）"_s, u"AI Reader Settings (BYOK)"_s);
}

QString AiSettingsPanel::description() const
{
    return trPair(u"可选能力：用于精读视图中的划词翻译、生词/搭配/句式标注与要点提炼。"_s,
                  u"Optional: powers word translation, vocabulary/collocation/syntax glosses, and key takeaways in "
                  u"Paper Reader."_s);
}

// Sets what depends on language or theme but not on the form, then hands over to refresh() for the
// parts that depend on both, such as the eye's tooltip and the chip colours. It can run again at
// any time, as it creates no widgets.
void AiSettingsPanel::retranslate()
{
    const QString labelStyle = u"color: %1; font-size: 12px; font-weight: 500;"_s.arg(Pal::meta().name());
    const QString fieldStyle = u"QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 7px;"
                               u" padding: 6px 9px; font-size: 13px; } QLineEdit:focus { border-color: %4; }"_s.arg(
                                   Pal::text().name(), Pal::inputBg().name(), Pal::border().name(),
                                   Pal::accentText().name());
    m_baseUrlLabel->setText(u"API Base URL"_s);
    m_keyLabel->setText(trPair(u"API Key（本地 Ollama 可留空）"_s, u"API Key (optional for local Ollama)"_s));
    m_modelLabel->setText(trPair(u"Model 名称"_s, u"Model Name"_s));
    for (QLabel *label : {m_baseUrlLabel, m_keyLabel, m_modelLabel})
        label->setStyleSheet(labelStyle);
    for (QLineEdit *edit : {m_baseUrl, m_key, m_model})
        edit->setStyleSheet(fieldStyle);
    m_privacy->setText(trPair(u"隐私说明：Key 仅保存在本机，不参与设备同步，请求直连你填写的服务地址。"_s,
                              u"Privacy: Your key is stored locally only, never synced, and requests go directly to "
                              u"your endpoint."_s));
    m_privacy->setStyleSheet(u"color: %1; font-size: 11.5px;"_s.arg(Pal::dim().name()));
    m_clear->setText(trPair(u"清空"_s, u"Clear"_s));
    m_cancel->setText(L10n::cancel());
    m_save->setText(trPair(u"保存"_s, u"Save"_s));
    for (QPushButton *button : {m_test, m_clear, m_cancel, m_save, m_eye})
        button->setStyleSheet(_buttonStyle(button->property("primary").toBool()));
    // The label is asked for again on each call, so it follows the current language.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setText(AiPreset::all()[i].label());
    refresh();
}

// Writes one way, from the form to the widgets. Text that is in an edit but not yet in the form is
// lost here, which is why the actions call readFields() first.
void AiSettingsPanel::refresh()
{
    // m_test is created after the fields, the eye and the status label, so once it is set every
    // single widget used below exists. An earlier call does nothing.
    if (!m_test)
        return;
    m_baseUrl->setText(m_form.baseUrl);
    m_key->setText(m_form.apiKey);
    m_model->setText(m_form.model);
    m_key->setEchoMode(m_form.keyHidden ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye offers to show the hidden key; a crossed-out one to hide it.
    m_eye->setIcon(LineGlyph::icon(m_form.keyHidden ? LineGlyphKind::Eye : LineGlyphKind::EyeOff, Pal::text()));
    m_eye->setToolTip(m_form.keyHidden ? trPair(u"显示"_s, u"Show"_s) : trPair(u"隐藏"_s, u"Hide"_s));
    m_test->setText(m_form.testing ? trPair(u"测试中…"_s, u"Testing…"_s) : trPair(u"测试连接"_s, u"Test Connection"_s));
    // Disabled while a test runs, so a second one cannot be started from the button; the other
    // buttons stay usable.
    m_test->setEnabled(!m_form.testing);
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        // When no preset has the form's id, no chip is highlighted.
        const bool picked = AiPreset::all()[i].id == m_form.presetId;
        m_chips[i]->setStyleSheet(
            picked ? u"QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                     u" padding: 4px 12px; font-size: 12.5px; }"_s.arg(Pal::accentText().name(),
                                                                      Pal::accentTint().name(), Pal::accent().name())
                   : u"QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 14px;"
                     u" padding: 4px 12px; font-size: 12.5px; }"_s.arg(Pal::text().name(), Pal::border().name()));
    }
    m_status->setVisible(m_form.status.has_value());
    if (m_form.status) {
        // ok also holds for the progress note, so "Testing connection…" uses the accent colours
        // and only problems use the danger colours.
        const bool ok = m_form.status->ok;
        m_status->setText(m_form.status->message);
        m_status->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 8px; padding: 8px 10px;"
                                u" font-size: 12.5px; }"_s.arg((ok ? Pal::accentText() : Pal::danger()).name(),
                                                              (ok ? Pal::accentTint() : Pal::dangerBg()).name()));
    }
}

// No refresh follows when this runs on typing: setText() moves the cursor to the end, which would
// disturb editing in the middle of a text.
void AiSettingsPanel::readFields()
{
    m_form.baseUrl = m_baseUrl->text();
    m_form.apiKey = m_key->text();
    m_form.model = m_model->text();
}

void AiSettingsPanel::pickPreset(const QString &id)
{
    // Also picks up text put into the edits by setText(), which textEdited does not report. The
    // form then replaces the address and model, and the key comes back unchanged in the refresh.
    readFields();
    m_form.pickPreset(id);
    refresh();
}

// The flag is checked before waiting because the signal is emitted once, by the load the
// constructor starts; waiting for it afterwards would never end.
QCoro::Task<> AiSettingsPanel::loading()
{
    if (!m_loaded)
        co_await qCoro(this, &AiSettingsPanel::loaded);
}

// Reads the stored settings and hands them to the form, whose loaded() decides between them and
// the first preset.
QCoro::Task<> AiSettingsPanel::load()
{
    ScreenGuard guard(this);
    const AiConfig stored = co_await AiConfig::load();
    auto *self = guard.get();
    if (!self)
        co_return;
    self->m_form.loaded(stored);
    // Set before the signal, so a listener that calls loading() gets a finished task. By then the
    // fields show the loaded values too.
    self->m_loaded = true;
    self->refresh();
    emit self->loaded();
}

QCoro::Task<> AiSettingsPanel::test()
{
    readFields();
    // On false the form has already set the fill-in status, so it only needs to be shown; no
    // request is made.
    if (!m_form.startTest()) {
        refresh();
        co_return;
    }
    refresh();
    ScreenGuard guard(this);
    // A copy in the coroutine's frame: the request keeps the values it began with, even if the
    // fields change or the panel goes away while it runs.
    const AiConfig config = m_form.current();
    std::optional<QString> failure;
    try {
        AiClient client;
        co_await client.testConnection(config);
    } catch (const AiException &error) {
        // The message is carried out of the handler in a local, so nothing of the panel is touched
        // before the guard is asked.
        failure = error.message();
    }
    auto *self = guard.get();
    if (!self)
        co_return;
    // An empty failure means success; either way testEnded() turns testing off, and the refresh
    // enables the button again.
    self->m_form.testEnded(failure);
    self->refresh();
}

// Stores the fields as typed. The form's values are passed on before the wait, and the outcome is
// handled only if the panel is still there.
QCoro::Task<> AiSettingsPanel::save()
{
    readFields();
    ScreenGuard guard(this);
    const Result<void> saved = co_await AiConfig::save(m_form.current());
    auto *self = guard.get();
    if (!self)
        co_return;
    if (!saved)
        qCWarning(lcUi) << "saving the AI settings failed:" << saved.error().message;
    // Alone in its dialog, the panel closes on success and has no status to show. A failure keeps
    // it open, so the message can be read and the typed values are still there.
    if (!self->embedded() && saved) {
        emit self->closeRequested(true);
        co_return;
    }
    // No value stands for success here, the reverse of Result, which is true on success.
    self->m_form.saved(saved ? std::nullopt : std::optional<QString>(saved.error().message));
    self->refresh();
}

// Clears the store first and the fields only when that has worked.
QCoro::Task<> AiSettingsPanel::clear()
{
    ScreenGuard guard(this);
    const Result<void> cleared = co_await AiConfig::clear();
    auto *self = guard.get();
    if (!self)
        co_return;
    if (!cleared)
        qCWarning(lcUi) << "clearing the AI settings failed:" << cleared.error().message;
    if (!self->embedded() && cleared) {
        emit self->closeRequested(true);
        co_return;
    }
    // Read after the wait, so text changed meanwhile is not lost in the refresh when clearing
    // failed. On success cleared() replaces all three values anyway.
    self->readFields();
    self->m_form.cleared(cleared ? std::nullopt : std::optional<QString>(cleared.error().message));
    self->refresh();
}

QCoro::Task<std::optional<bool>> showAiSettingsDialog(QWidget *host)
{
    // The host can be destroyed during the wait and take the dialog, its child, with it; the
    // QPointer then becomes null.
    QPointer<QDialog> dialog = new QDialog(host);
    dialog->setObjectName(u"AiSettingsDialog"_s);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    dialog->setStyleSheet(ModalBarrier::cardStyle(dialog->objectName()));
    // As wide as the window allows up to 460, as tall as the panel.
    CardSize::set(dialog, CardSize::column(dialogWidth));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto *panel = new AiSettingsPanel(false);
    column->addWidget(panel);
    QDialog *raw = dialog.data();
    // done() ends the dialog with the code and emits finished, which the wait below listens for.
    // With the dialog as context, the connection goes away together with it.
    QObject::connect(panel, &AiSettingsPanel::closeRequested, raw,
                     [raw](bool saved) { raw->done(saved ? closedSaved : closedCancelled); });
    ModalBarrier::present(dialog, host);
    const std::optional<int> answer = co_await awaitAnswer(raw, &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // Deferred, because the coroutine may be resumed from inside the dialog's own finished signal.
    dialog->deleteLater();
    // An empty optional equals neither code. For example, 1 gives true, 2 gives false, and 0 or no
    // answer at all falls through to nullopt.
    if (answer == closedSaved)
        co_return true;
    if (answer == closedCancelled)
        co_return false;
    co_return std::nullopt;
}
