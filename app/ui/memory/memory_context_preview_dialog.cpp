/*
 * Renders a scene's cards to one string and shows, counts and copies that same string, so the
 * three cannot drift apart. The constructor takes the text and its length first, then builds the
 * card from top to bottom: heading, explanation, text view, buttons.
 * showMemoryContextPreviewDialog owns the dialog's life: it presents it, suspends until it
 * finishes and then schedules its deletion.
 */
#include "app/ui/memory/memory_context_preview_dialog.h"

#include "app/common/tr.h"
#include "app/data/memory/memory_context_renderer.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/memory/memory_scene_page_rules.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_label.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _maxWidth = 640;
constexpr int _maxHeight = 560;
// Material Icons: psychology (outlined), content_copy.
constexpr char16_t _psychologyGlyph = 0xea4a;

} // namespace

// m_count is computed from m_text, so m_text has to stay declared before it in the class: members
// are initialised in declaration order, whatever the order written here.
MemoryContextPreviewDialog::MemoryContextPreviewDialog(const QList<MemoryItem> &items, const MemoryScene &scene,
                                                       QWidget *parent)
    : QDialog(parent)
    , m_text(MemoryContextRenderer::renderScene(scene, items))
    , m_count(MemoryScenePageRules::characterCount(m_text))
{
    ModalBarrier::makeCard(this, u"MemoryContextPreviewDialog"_s);
    CardSize::set(this, CardSize::filling(QSize(_maxWidth, _maxHeight)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 16);
    column->setSpacing(10);

    const QString name = scene.displayName();
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *glyph = new QLabel(QString(QChar(_psychologyGlyph)));
    QFont iconFont(u"Material Icons"_s);
    iconFont.setPixelSize(20);
    glyph->setFont(iconFont);
    glyph->setStyleSheet(u"color: %1;"_s.arg(Pal::accent().name()));
    head->addWidget(glyph);
    m_title = panelLabel(trPair(u"Agent 上下文包预览 · "_s, u"Agent Context Preview · "_s) + name, Pal::textStrong(),
                         16, u"previewTitle"_s, true);
    head->addWidget(m_title, 1);
    m_countLabel = panelLabel(QString::number(m_count) + trPair(u" 字"_s, u" chars"_s), Pal::dim(), 12,
                              u"previewCount"_s);
    head->addWidget(m_countLabel);
    column->addLayout(head);

    m_explanation = panelLabel(trPair(u"外部 Agent 通过 MCP 加载「"_s + name + u"」场景时，拿到的就是下面这份高密度上下文。"_s,
                                      u"This is the high-density context external Agents receive via MCP when loading \""_s
                                          + name + u"\"."_s),
                               Pal::meta(), 12.5, u"previewExplanation"_s);
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);

    m_view = new QTextEdit;
    m_view->setObjectName(u"previewText"_s);
    m_view->setReadOnly(true);
    m_view->setAcceptRichText(false);
    // setReadOnly picks interaction flags of its own, so these must be set after it; they let the
    // keyboard select text as well as the mouse.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont takes pixel sizes as whole numbers, so 12.5 px goes in as points: at 96 dpi, 12.5 * 72
    // / 96 = 9.375 pt.
    mono.setPointSizeF(12.5 * 72.0 / logicalDpiY());
    m_view->setFont(mono);
    m_view->setStyleSheet(u"QTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; }"_s.arg(
        Pal::codeBg().name(), Pal::text().name(), Pal::rule().name()));
    m_view->setPlainText(m_text);
    // The line height is a format of the blocks present at this moment, so this has to follow
    // setPlainText, which replaces the document's content.
    QTextCursor all(m_view->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(155, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(spacing);
    column->addWidget(m_view, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_copy = dialogButton(trPair(u"复制全文"_s, u"Copy All"_s), false);
    m_copy->setObjectName(u"previewCopy"_s);
    m_close = dialogButton(L10n::close(), true);
    m_close->setObjectName(u"previewClose"_s);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);
    column->addLayout(buttons);

    m_toast = new HomeToast(this);
    connect(m_copy, &QPushButton::clicked, this, &MemoryContextPreviewDialog::_copy);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void MemoryContextPreviewDialog::_copy()
{
    // Copies the rendered string rather than the view's content or selection, so the clipboard
    // gets exactly the text that was counted.
    QGuiApplication::clipboard()->setText(m_text);
    m_toast->showMessage(trPair(u"已复制上下文包到剪贴板"_s, u"Context copied to clipboard"_s));
}

// A coroutine: items and scene come by value so that its frame holds its own copies; parent is
// used before the suspension and not after it.
QCoro::Task<> showMemoryContextPreviewDialog(QWidget *parent, QList<MemoryItem> items, MemoryScene scene)
{
    // The dialog may be destroyed along with its parent while this waits; the QPointer then turns
    // null and the deletion below is skipped.
    QPointer<MemoryContextPreviewDialog> dialog = new MemoryContextPreviewDialog(items, scene, parent);
    ModalBarrier::present(dialog, parent);
    // QDialog emits finished for accept and reject alike, so the Close button and Escape both end
    // the wait.
    co_await awaitAnswer(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
    // Deferred deletion matters because this can resume from inside the dialog's own finished
    // signal, where a plain delete would destroy the sender during its emission.
    if (dialog)
        dialog->deleteLater();
}
