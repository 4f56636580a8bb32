/*
 * Builds a modal card that lists agent memory sources found on this machine and turns the ticked
 * ones, together with the user's notes, into a prompt for the clipboard. The constructor lays out
 * the widgets, shows the scanning state and starts a coroutine that later fills the source list
 * and the selection. Each toggle changes one flag or the id set and then calls refresh, which
 * derives the texts, the copy button, the preview and the source rows from the members. Preview
 * and clipboard text come from the same prompt function, so they follow the same state.
 */
#include "app/ui/memory/memory_bootstrap_dialog.h"

#include "app/agents/memory_bootstrap.h"
#include "app/common/tr.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/widgets/panel_body.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Puts the size in pixels and the extra declarations last, so extra must be complete CSS. The
// colour is written as #rrggbb, which drops any alpha it has.
QString _style(const QColor &color, double size, const QString &extra = {})
{
    return u"color: %1; font-size: %2px; %3"_s.arg(color.name()).arg(size).arg(extra);
}

QPushButton *_linkButton()
{
    auto *button = new QPushButton();
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none; font-size: 12.5px;"
                          " padding: 0; text-align: left; }"_s.arg(Pal::link().name()));
    return button;
}

// One source the user can tick: a clickable frame with a check box, the
// label, the path and what the source holds.
class SourceTile : public QFrame {
public:
    // A tile is a snapshot of one source: it does not change its own tick. A click calls onTap,
    // and the refresh that follows builds a new tile with the new state.
    SourceTile(const DetectedMemorySource &source, bool selected, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(u"SourceTile"_s);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, true);
        // The id selector keeps the border off the labels inside, which are QFrames too.
        setStyleSheet(u"#SourceTile { border: 1px solid %1; border-radius: 8px; background: %2; }"_s.arg(
            selected ? Pal::accent().name() : Pal::border().name(),
            selected ? Pal::accentTint().name() : Pal::card().name()));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        auto *check = new QCheckBox();
        check->setChecked(selected);
        // The box just shows the state. If it took the mouse, a click on it would flip its own
        // tick and not reach the tile.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(check, 0, Qt::AlignTop);
        auto *text = new QVBoxLayout();
        text->setSpacing(2);
        auto *line = new QHBoxLayout();
        auto *label = new QLabel(source.label);
        label->setStyleSheet(_style(Pal::textStrong(), 13, u"font-weight: 600;"_s));
        auto *path = new QLabel(source.display());
        // The ignored width lets a long path be cut off at the tile's edge instead of forcing the
        // tile wider.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        path->setStyleSheet(_style(Pal::meta(), 11.5, u"font-family: Menlo, monospace;"_s));
        line->addWidget(label);
        line->addWidget(path, 1);
        text->addLayout(line);
        auto *detail = new QLabel(source.detail);
        detail->setWordWrap(true);
        detail->setStyleSheet(_style(Pal::meta(), 12));
        text->addWidget(detail);
        row->addLayout(text, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base handler runs first because the tap leads to refresh, which clears the column
        // this tile sits in.
        QFrame::mouseReleaseEvent(event);
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

MemoryBootstrapDialog::MemoryBootstrapDialog(QList<MemoryScene> scenes, std::optional<MemoryScene> focusScene,
                                             QWidget *parent)
    : QDialog(parent)
    , m_scenes(std::move(scenes))
    , m_focus(std::move(focusScene))
{
    ModalBarrier::makeCard(this, u"MemoryBootstrapDialog"_s);
    CardSize::set(this, CardSize::filling(QSize(640, 650)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout();
    auto *icon = new LineGlyph(LineGlyphKind::Sparkle, 20);
    icon->setColor(Pal::accentText());
    auto *title = new QLabel(titleText());
    title->setStyleSheet(_style(Pal::textStrong(), 15, u"font-weight: 600;"_s));
    m_count = new QLabel();
    m_count->setStyleSheet(_style(Pal::accentText(), 12.5));
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(m_count);
    column->addLayout(header);

    auto *explanation =
        new QLabel(trPair(u"优先从你本机已有的规则、Memory、历史对话与笔记中提炼（Tessaline 仅探测路径、不读取对话内容），"
                          "再由 Agent 补充 2–4 个精准追问并反推 MBTI 性格底色。"_s,
                          u"Extracts from your local rules, Memory, chat logs, and notes (Tessaline only detects paths "
                          "and never reads conversations), then lets your Agent ask 2–4 targeted follow-ups and infer "
                          "your MBTI persona."_s));
    explanation->setWordWrap(true);
    explanation->setStyleSheet(_style(Pal::meta(), 12.5));
    column->addWidget(explanation);

    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget();
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    m_sourcesColumn = new QVBoxLayout();
    m_sourcesColumn->setSpacing(6);
    bodyColumn->addLayout(m_sourcesColumn);
    auto *caption = new QLabel(trPair(u"补充说明 / 额外代表作路径（可选）"_s,
                                      u"Additional notes / sample file paths (optional)"_s));
    caption->setStyleSheet(_style(Pal::meta(), 12, u"font-weight: 600;"_s));
    bodyColumn->addWidget(caption);
    m_notes = new QPlainTextEdit();
    m_notes->setPlaceholderText(trPair(u"例如：我最近很满意的文章在 ~/Desktop/文章/xxx.md，也帮我重点建一个「营销」场景"_s,
                                       u"e.g. My favorite recent article is at ~/Desktop/articles/xxx.md — also build a "
                                       "\"Marketing\" scene"_s));
    // The field is held between about one and two lines of text: with a line spacing of 16 the
    // limits are 30 and 46 pixels.
    const int lineHeight = m_notes->fontMetrics().lineSpacing();
    m_notes->setMinimumHeight(lineHeight + 14);
    m_notes->setMaximumHeight(lineHeight * 2 + 14);
    // The notes are part of the prompt, so an open preview follows each edit. A hidden one can be
    // left alone, as refresh fills it when it opens.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showPreview)
            m_preview->setPlainText(prompt());
    });
    bodyColumn->addWidget(m_notes);
    m_previewToggle = _linkButton();
    connect(m_previewToggle, &QPushButton::clicked, this, [this] { togglePreview(); });
    bodyColumn->addWidget(m_previewToggle);
    m_preview = new QPlainTextEdit();
    m_preview->setReadOnly(true);
    m_preview->setMinimumHeight(220);
    m_preview->setStyleSheet(u"QPlainTextEdit { font-family: Menlo, monospace; font-size: 11.5px; color: %1;"
                             " border: 1px solid %2; border-radius: 6px; }"_s.arg(Pal::text().name(),
                                                                                  Pal::border().name()));
    bodyColumn->addWidget(m_preview);
    // Takes up the spare height, so the rows stay together at the top when there are few sources.
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout();
    auto *note = new QLabel(trPair(u"提炼出的记忆会进入「待确认」区，由你逐条采纳，不会静默覆写。"_s,
                                   u"Extracted memories land in Pending Review for you to approve one by one — never "
                                   "silently overwritten."_s));
    note->setWordWrap(true);
    note->setStyleSheet(_style(Pal::dim(), 11.5));
    auto *cancel = new QPushButton(trPair(u"取消"_s, u"Cancel"_s));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px;"
                          " font-size: 13px; }"_s.arg(Pal::meta().name()));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_copy = new QPushButton(LineGlyph::icon(LineGlyphKind::Document, QColor(Qt::white), 14),
                             trPair(u"复制初始化任务包"_s, u"Copy Bootstrap Prompt"_s));
    m_copy->setObjectName(u"CopyBootstrapPrompt"_s);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setStyleSheet(u"QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                          " padding: 6px 14px; font-size: 13px; } QPushButton:disabled { background: %2; }"_s.arg(
                              Pal::accent().name(), Pal::dim().name()));
    connect(m_copy, &QPushButton::clicked, this, [this] { copyPrompt(); });
    // Push buttons in a dialog are auto-default unless told otherwise; turned off here so that
    // Enter neither cancels nor copies and closes.
    for (QPushButton *button : {cancel, m_copy})
        button->setAutoDefault(false);
    footer->addWidget(note, 1);
    footer->addWidget(cancel);
    footer->addWidget(m_copy);
    column->addLayout(footer);

    // m_scanning starts out true, so this first pass shows the waiting text and disables the copy
    // button.
    refresh();
    // Comes last because the coroutine ends in refresh, which needs every widget made above. The
    // returned task is dropped on purpose; a QCoro coroutine starts at once and runs on without
    // it.
    scan();
}

// Names the scene when the dialog was opened for one: a scene called Work gives: Bootstrap "Work"
// with Agent.
QString MemoryBootstrapDialog::titleText() const
{
    if (!m_focus)
        return trPair(u"从各家 Agent 初始化个人记忆"_s, u"Bootstrap Memory from Agents"_s);
    return trPair(u"用外部 Agent 初始化「"_s + m_focus->name + u"」"_s,
                  u"Bootstrap \""_s + m_focus->name + u"\" with Agent"_s);
}

// Counts ids in the set, which is empty until the scan ends, so the text reads "0 selected"
// meanwhile.
QString MemoryBootstrapDialog::countText() const
{
    const QString n = QString::number(m_selection.size());
    return trPair(u"已选 "_s + n + u" 项"_s, n + u" selected"_s);
}

QString MemoryBootstrapDialog::prompt() const
{
    // Walks the source list instead of the set, because a QSet has no dependable order and the
    // prompt should list the sources in the order of the scan. With nothing ticked an empty list
    // is passed on.
    QList<DetectedMemorySource> selected;
    for (const DetectedMemorySource &source : m_sources) {
        if (m_selection.contains(source.id))
            selected.append(source);
    }
    return MemoryBootstrap::buildPrompt(m_scenes, m_notes->toPlainText(), m_focus, selected);
}

void MemoryBootstrapDialog::toggleSource(const QString &id)
{
    // Keeps the rule that the selection holds just ids of sources that exist. An unknown id, an
    // undetected source, or any id while the scan is still running (the list is empty then)
    // changes nothing.
    const bool selectable = std::any_of(m_sources.cbegin(), m_sources.cend(), [&](const DetectedMemorySource &s) {
        return s.id == id && s.exists;
    });
    if (!selectable)
        return;
    // remove tells whether the id was in the set, so one call both unticks it and shows whether it
    // has to be added instead.
    if (!m_selection.remove(id))
        m_selection.insert(id);
    refresh();
}

void MemoryBootstrapDialog::togglePreview()
{
    // The text is not kept up to date while hidden; refresh builds it anew on opening.
    m_showPreview = !m_showPreview;
    refresh();
}

void MemoryBootstrapDialog::toggleUndetected()
{
    m_showUndetected = !m_showUndetected;
    refresh();
}

void MemoryBootstrapDialog::copyPrompt()
{
    // The button is disabled during the scan, but this method is public and can be called
    // directly. A prompt made now would list no sources.
    if (m_scanning)
        return;
    QGuiApplication::clipboard()->setText(prompt());
    // The message goes on the host's window because this dialog closes right after. A toast
    // already there is reused, and a dialog without a parent copies without showing one.
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr) {
        HomeToast *toast = host->findChild<HomeToast *>();
        if (!toast)
            toast = new HomeToast(host);
        toast->showMessage(trPair(u"已复制初始化任务包！直接粘贴给 Claude Code / Cursor / Codex / Antigravity 即可"_s,
                                  u"Bootstrap prompt copied! Paste it into Claude Code, Cursor, Codex, or Antigravity."_s));
    }
    accept();
}

QCoro::Task<> MemoryBootstrapDialog::scan()
{
    // The dialog may be closed and deleted while the scan is running. After the co_await the
    // members are therefore reached through the guard's pointer, not through this, and a null
    // pointer ends the coroutine.
    ScreenGuard guard(this);
    auto task = MemoryBootstrap::scanLocalSources();
    QList<DetectedMemorySource> sources = co_await task;
    auto *self = guard.get();
    if (!self)
        co_return;
    self->m_sources = std::move(sources);
    // Starts from an empty set, then ticks every source that was found; with five sources of which
    // two are missing, three are selected.
    self->m_selection.clear();
    for (const DetectedMemorySource &source : std::as_const(self->m_sources)) {
        if (source.exists)
            self->m_selection.insert(source.id);
    }
    // Must be cleared before refresh, which would otherwise show the waiting text again and leave
    // the copy button disabled.
    self->m_scanning = false;
    self->refresh();
    // Emitted last, so a listener sees the finished list, selection and widgets.
    Q_EMIT self->scanned();
}

void MemoryBootstrapDialog::refresh()
{
    m_count->setText(countText());
    m_copy->setEnabled(!m_scanning);
    m_previewToggle->setText((m_showPreview ? u"▾ "_s : u"▸ "_s) +
                             (m_showPreview ? trPair(u"收起任务包预览"_s, u"Hide Prompt Preview"_s)
                                            : trPair(u"预览生成的初始化任务包"_s, u"Preview Generated Prompt"_s)));
    m_preview->setVisible(m_showPreview);
    // Building the prompt is skipped while nobody can see it.
    if (m_showPreview)
        m_preview->setPlainText(prompt());
    // The rows are rebuilt on each refresh, which is how a changed tick becomes visible.
    fillSources();
}

void MemoryBootstrapDialog::fillSources()
{
    // The old rows have to go first, or each refresh would add another set below them.
    clearPanelBody(m_sourcesColumn);
    if (m_scanning) {
        auto *waiting = new QLabel(trPair(u"正在探测本机 Agent 记忆源…"_s, u"Scanning local Agent memory sources…"_s));
        waiting->setAlignment(Qt::AlignCenter);
        waiting->setStyleSheet(_style(Pal::meta(), 12.5));
        m_sourcesColumn->addWidget(waiting);
        return;
    }
    // The groups appear in this order, whatever the order of the scan. A kind added later must be
    // listed here too, or its found sources would be ticked without having a row.
    for (const MemorySourceKind kind : {MemorySourceKind::Rules, MemorySourceKind::Conversations,
                                        MemorySourceKind::Tessaline}) {
        bool headed = false;
        for (const DetectedMemorySource &source : std::as_const(m_sources)) {
            if (source.kind != kind || !source.exists)
                continue;
            // The heading is made with the group's first found source, so a group without any gets
            // no heading.
            if (!headed) {
                auto *heading = new QLabel(memorySourceKindLabel(kind));
                heading->setStyleSheet(_style(Pal::textStrong(), 12, u"font-weight: 700;"_s));
                m_sourcesColumn->addWidget(heading);
                headed = true;
            }
            // The callback holds its own copy of the id and so does not depend on the list
            // element.
            const QString id = source.id;
            m_sourcesColumn->addWidget(new SourceTile(source, m_selection.contains(id), [this, id] {
                toggleSource(id);
            }));
        }
    }
    // Sources that do not exist are folded into one line below the groups; three of them give "▸
    // Not detected locally (3)". Without any, the line is left out.
    QList<DetectedMemorySource> undetected;
    std::copy_if(m_sources.cbegin(), m_sources.cend(), std::back_inserter(undetected),
                 [](const DetectedMemorySource &s) { return !s.exists; });
    if (undetected.isEmpty())
        return;
    auto *toggle = _linkButton();
    toggle->setObjectName(u"UndetectedToggle"_s);
    toggle->setText((m_showUndetected ? u"▾ "_s : u"▸ "_s) +
                    trPair(u"本机未检测到 ("_s, u"Not detected locally ("_s) + QString::number(undetected.size()) +
                    u")"_s);
    connect(toggle, &QPushButton::clicked, this, [this] { toggleUndetected(); });
    m_sourcesColumn->addWidget(toggle);
    if (!m_showUndetected)
        return;
    // These are plain labels without a tick box, because a source that does not exist cannot be
    // selected.
    for (const DetectedMemorySource &source : std::as_const(undetected)) {
        auto *line = new QLabel(source.label + trPair(u"（"_s + source.display() + u"）"_s,
                                                      u" ("_s + source.display() + u")"_s));
        line->setStyleSheet(_style(Pal::dim(), 12));
        m_sourcesColumn->addWidget(line);
    }
}

QCoro::Task<> showMemoryBootstrapDialog(QWidget *host, QList<MemoryScene> scenes, std::optional<MemoryScene> focusScene)
{
    // The dialog is a child of host, so it can be destroyed with it during the wait; the QPointer
    // then turns null.
    QPointer<MemoryBootstrapDialog> dialog = new MemoryBootstrapDialog(std::move(scenes), std::move(focusScene), host);
    ModalBarrier::present(dialog, host);
    // The cast hands over the class that declares finished. That signal comes for both accept and
    // reject, so copying and cancelling end the wait alike.
    co_await awaitAnswer(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
    // Deleted later, not at once, since this may be running inside the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
}
