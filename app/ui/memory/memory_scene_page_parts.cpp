/*
 * Builds the blocks of the memory scene page as separate widgets, from the top bar down to the
 * history list. The functions return widgets without a parent, which the caller places and thereby
 * owns, and the parts with actions report clicks through the functions passed in. Nothing here
 * stores or changes a card, so after an action the page shows the new state only once the caller
 * builds the part again. Local helpers give labels, buttons and card rows a common look, and
 * object names and properties let a part be found again.
 */
#include "app/ui/memory/memory_scene_page_parts.h"

#include "app/common/tr.h"
#include "app/ui/memory/hoverable_region.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/memory/memory_scene_icons.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_button.h"
#include "app/ui/widgets/panel_label.h"
#include "app/ui/theme/ui_text.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MemoryScenePageRules;

namespace MemoryScenePageParts {

namespace {

// Turns on word wrap for texts of unknown length, such as titles, contents and hints, so they grow
// in height instead of widening the page.
QLabel *_wrapped(const QString &text, const QColor &ink, double px, const QString &name, bool bold = false)
{
    QLabel *label = panelLabel(text, ink, px, name, bold);
    label->setWordWrap(true);
    return label;
}

// The scene icon is a character of the icon font, so it is shown as label text and takes its
// colour from the style sheet.
QLabel *_glyph(QChar glyph, const QColor &ink, int px)
{
    auto *label = new QLabel(QString(glyph));
    label->setFont(memoryIconFont(px));
    label->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
    return label;
}

// A flat button of text (and an optional icon) in one colour.
QPushButton *_textButton(const QString &text, const QColor &ink, const QString &name, double px = 12.5,
                         bool medium = false)
{
    // These buttons have no keyboard mnemonics: an "&" in a label is text.
    auto *button = new QPushButton(withoutMnemonic(text));
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // The places are filled in order: ink, size, weight and hover background. With the defaults
    // this gives 12.5px, weight 400 and no background until the pointer is over the button.
    button->setStyleSheet(u"QPushButton { color: %1; font-size: %2px; font-weight: %3; border: none;"
                          " padding: 4px 8px; border-radius: 6px; background: transparent; }"
                          " QPushButton:hover { background: %4; }"_s.arg(ink.name())
                              .arg(px)
                              .arg(medium ? 500 : 400)
                              .arg(Pal::cardAlt().name()));
    return button;
}

// The action is stored in the connection and goes away with the button. An empty function is
// allowed here and makes the click do nothing, so callers may pass on an optional hook as it is.
void _clicked(QPushButton *button, std::function<void()> action)
{
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
}

// One tab of the filter bar: label and number, filled while selected.
class FilterTabButton final : public QAbstractButton {
public:
    FilterTabButton(const FilterTab &tab, bool selected)
        : m_count(QString::number(tab.count))
    {
        setObjectName(u"filterTab"_s);
        // The text has to be set before the shortcut is cleared, because setText() derives a
        // shortcut from an "&" in it.
        setText(tab.label);
        // Painted as written: an "&" of the label makes no shortcut.
        setShortcut(QKeySequence());
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(28);
    }
    QString count() const { return m_count; }
    QSize sizeHint() const override
    {
        // Measured in bold whether or not the tab is selected, so the tabs do not shift when the
        // selection moves. The added 22 pixels are the 11 on each side that paintEvent() leaves
        // free; a text 60 wide gives a tab of 82.
        const QFont bold = fontWithPixelSize(font(), 13, QFont::Bold);
        return {QFontMetrics(bold).horizontalAdvance(text() + u"  "_s + m_count) + 22, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::cardAlt());
            painter.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        const QFont labelFont = fontWithPixelSize(font(), 13, isChecked() ? QFont::Bold : QFont::Normal);
        painter.setFont(labelFont);
        painter.setPen(isChecked() ? Pal::textStrong() : Pal::meta());
        // Measured with the font just used for the label, since the bold label is wider and pushes
        // the number along. A label 40 wide puts the number at 11 + 40 + 6 = 57.
        const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(text());
        painter.drawText(QRect(11, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        painter.setFont(fontWithPixelSize(font(), 12));
        painter.setPen(isChecked() ? Pal::accentText() : Pal::dim());
        painter.drawText(QRect(11 + labelWidth + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_count);
    }

private:
    QString m_count;
};

// A part of the page made of one column, named for tests.
QWidget *_column(const QString &name, QVBoxLayout **column)
{
    auto *part = new QWidget;
    part->setObjectName(name);
    *column = new QVBoxLayout(part);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(6);
    return part;
}

// The row of one card in the pending or the history list, ruled off from
// the row before it.
QWidget *_cardRow(QVBoxLayout *column, const QString &name, const MemoryItem &card, bool first)
{
    // The line is added before a row and not after it, so the last row has none below it.
    if (!first)
        column->addWidget(rule());
    auto *row = new QWidget;
    row->setObjectName(name);
    // Ties the row to its card, as rows of one list share the same object name.
    row->setProperty("uuid", card.uuid);
    column->addWidget(row);
    return row;
}

// A pending or history row's kind badge, title and what follows it.
QHBoxLayout *_titleRow(MemoryItemKind kind, QLabel *title)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Top alignment keeps the badge beside the first line when the title wraps. The title takes
    // the spare width, which pushes anything added later, such as the source of a pending card, to
    // the right edge.
    row->addWidget(kindBadge(kind), 0, Qt::AlignTop);
    row->addWidget(title, 1);
    return row;
}

} // namespace

QWidget *rule()
{
    auto *line = new QWidget;
    line->setObjectName(u"pageRule"_s);
    line->setFixedHeight(1);
    // Has Qt paint the style sheet background on this bare widget, which has no other content to
    // show.
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(u"background: %1;"_s.arg(Pal::rule().name()));
    return line;
}

// Only the look is set here; the caller connects the click, as topBar() does.
QToolButton *moreButton(const QString &toolTip, int glyphSize)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(LineGlyph::icon(LineGlyphKind::More, Pal::meta(), glyphSize));
    button->setToolTip(toolTip);
    return button;
}

QWidget *kindBadge(MemoryItemKind kind)
{
    QLabel *chip = panelLabel(memoryItemKindLabel(kind), Pal::meta(), 11, u"kindBadge"_s);
    // setStyleSheet() replaces the whole sheet, so the badge look is appended to what panelLabel()
    // has set instead of overwriting it.
    chip->setStyleSheet(chip->styleSheet()
                        + u" background: %1; border-radius: 5px; padding: 1px 6px;"_s.arg(Pal::cardAlt().name()));
    return chip;
}

// Lays out the icon, "Memory / name" and, after a stretch, the actions at the right. Each button
// copies its hook, so hooks need not outlive the call, and a hook left empty gives a button that
// does nothing.
QWidget *topBar(const MemoryScene &scene, const TopBarHooks &hooks)
{
    auto *bar = new QWidget;
    bar->setObjectName(u"sceneTopBar"_s);
    bar->setFixedHeight(48);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(_glyph(memorySceneIconData(scene.icon), Pal::meta(), 17));
    row->addWidget(panelLabel(L10n::memory(), Pal::meta(), 13, u"sceneTopMemory"_s));
    row->addWidget(panelLabel(u"/"_s, Pal::dim(), 13, u"sceneTopSlash"_s));
    QLabel *name = panelLabel(scene.displayName(), Pal::textStrong(), 13, u"sceneTopName"_s, true);
    // An explicit minimum takes the place of the label's own minimum size, so a long scene name
    // can be squeezed down to 40 pixels before the buttons have to give way.
    name->setMinimumWidth(40);
    row->addWidget(name, 0);
    row->addStretch(1);

    QPushButton *bootstrap = _textButton(trPair(u"Agent 初始化"_s, u"Bootstrap"_s), Pal::accentText(),
                                         u"sceneBootstrap"_s, 12.5, true);
    bootstrap->setIcon(LineGlyph::icon(LineGlyphKind::Sparkle, Pal::accentText(), 14));
    bootstrap->setToolTip(trPair(u"从各家 Agent 的规则、Memory、历史对话初始化记忆"_s,
                                 u"Bootstrap memory from local Agent rules, Memory, and chat history"_s));
    _clicked(bootstrap, hooks.onBootstrap);
    row->addWidget(bootstrap);

    QPushButton *preview =
        _textButton(trPair(u"预览上下文"_s, u"Preview Context"_s), Pal::meta(), u"scenePreview"_s);
    preview->setIcon(LineGlyph::icon(LineGlyphKind::Search, Pal::meta(), 14));
    preview->setToolTip(
        trPair(u"预览外部 Agent 实际拿到的上下文包"_s, u"Preview the context bundle external Agents receive"_s));
    _clicked(preview, hooks.onPreview);
    row->addWidget(preview);

    QPushButton *add = panelButton(PanelButtonKind::Primary, trPair(u"添加记忆"_s, u"Add Memory"_s));
    add->setObjectName(u"sceneAdd"_s);
    add->setIcon(LineGlyph::icon(LineGlyphKind::Plus, Qt::white, 14));
    _clicked(add, hooks.onAdd);
    row->addWidget(add);

    QToolButton *menu = moreButton(trPair(u"场景操作"_s, u"Scene actions"_s), 18);
    menu->setObjectName(u"sceneMenu"_s);
    // onMenu receives the lower left corner of the button in global coordinates, so a menu opened
    // at that point hangs directly below it. A button 24 high passes the global position of its
    // local point (0, 24).
    QObject::connect(menu, &QToolButton::clicked, menu, [menu, onMenu = hooks.onMenu] {
        if (onMenu)
            onMenu(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    row->addWidget(menu);
    return bar;
}

// Shows the title with its category and, below, the summary as one region that calls onEditScene.
// The region is there even without a summary, since its hint is the way to add one.
QWidget *documentHeader(const MemoryScene &scene, std::function<void()> onEditScene)
{
    auto *header = new QWidget;
    header->setObjectName(u"sceneDocumentHeader"_s);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    QLabel *title = _wrapped(scene.displayName(), Pal::textStrong(), 24, u"sceneTitle"_s);
    title->setStyleSheet(title->styleSheet() + u" font-weight: 700;"_s);
    titleRow->addWidget(title, 0);
    QLabel *chip = panelLabel(memorySceneCategoryLabel(scene.category), Pal::meta(), 11, u"sceneCategory"_s);
    chip->setStyleSheet(chip->styleSheet()
                        + u" background: %1; border-radius: 5px; padding: 2px 7px;"_s.arg(Pal::cardAlt().name()));
    titleRow->addWidget(chip, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto *summary = new HoverableRegion(std::move(onEditScene), 6);
    summary->setObjectName(u"sceneSummary"_s);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(6, 6, 6, 6);
    // The stored summary decides, and one of spaces alone counts as empty. The text shown
    // otherwise is displaySummary(), which need not be the stored one.
    const bool empty = scene.summary.trimmed().isEmpty();
    QLabel *text = empty ? _wrapped(trPair(u"点击补充一句话定位：你在这个场景下的背景、视角与追求…"_s,
                                           u"Click to add a one-line summary of your background, perspective, and goals…"_s),
                                    Pal::dim(), 13.5, u"sceneSummaryText"_s)
                         : _wrapped(scene.displaySummary(), Pal::meta(), 13.5, u"sceneSummaryText"_s);
    summaryRow->addWidget(text, 1);
    auto *pencil = new LineGlyph(LineGlyphKind::Pencil, 14);
    pencil->setColor(Pal::meta());
    summaryRow->addWidget(pencil, 0, Qt::AlignTop);
    // The pencil sits in the region's layout and so belongs to the region, which keeps the
    // captured pointer valid for as long as hovers are reported.
    summary->setOnHover([pencil](bool hovered) { fadeOpacity(pencil, hovered); });
    column->addWidget(summary);
    column->addWidget(rule());
    return header;
}

// Draws the tinted box with one row per suggested card and its three actions. An empty list still
// gives the box with its heading, so the caller decides whether to show it at all.
QWidget *pendingSection(const QList<MemoryItem> &cards, const PendingHooks &hooks)
{
    auto *box = new QFrame;
    box->setObjectName(u"pendingSection"_s);
    QColor tint = Pal::accentTint();
    // The object name in the selector keeps the border and background off the labels inside,
    // because QLabel is a QFrame too. HexArgb writes the alpha as well, for example "#80" in front
    // of the colour at alpha 128; plain name() would drop it and make the tint opaque.
    box->setStyleSheet(u"QFrame#pendingSection { background: %1; border-radius: 10px; border-left: 3px solid %2; }"_s
                           .arg(tint.name(QColor::HexArgb), Pal::accent().name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 14, 12);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(_glyph(QChar(MemoryGlyph::sparkles), Pal::accentText(), 15));
    heading->addWidget(panelLabel(pendingHeading(int(cards.size())), Pal::accentText(), 13, u"pendingHeading"_s, true),
                       1);
    column->addLayout(heading);

    for (qsizetype i = 0; i < cards.size(); ++i) {
        const MemoryItem &card = cards[i];
        QWidget *row = _cardRow(column, u"pendingRow"_s, card, i == 0);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 4, 0, 4);
        rowColumn->setSpacing(5);
        QHBoxLayout *top = _titleRow(card.kind, _wrapped(card.title, Pal::textStrong(), 13.5, u"pendingTitle"_s, true));
        top->addWidget(panelLabel(trPair(u"来自 "_s, u"From "_s) + card.source, Pal::dim(), 11.5, u"pendingSource"_s),
                       0, Qt::AlignTop);
        rowColumn->addLayout(top);
        // Content and rationale are optional; testing them here avoids an empty label that would
        // still take up the row spacing.
        if (!card.content.isEmpty())
            rowColumn->addWidget(_wrapped(card.content, Pal::text(), 13, u"pendingContent"_s));
        if (!card.rationale.isEmpty())
            rowColumn->addWidget(
                _wrapped(trPair(u"说明："_s, u"Note: "_s) + card.rationale, Pal::meta(), 12.5, u"pendingRationale"_s));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        QPushButton *approve = panelButton(PanelButtonKind::Primary, trPair(u"采纳生效"_s, u"Approve"_s));
        approve->setObjectName(u"pendingApprove"_s);
        // In a Qt button text "&&" stands for one visible "&", while a single one is read as a
        // mnemonic mark.
        QPushButton *editApprove = panelButton(PanelButtonKind::Outline, trPair(u"编辑后采纳"_s, u"Edit && Approve"_s));
        editApprove->setObjectName(u"pendingEditApprove"_s);
        QPushButton *dismiss = _textButton(trPair(u"忽略"_s, u"Dismiss"_s), Pal::meta(), u"pendingDismiss"_s);
        // Each handler owns a copy of the card and of its hook, so cards and hooks may be gone by
        // the time of the click. The hooks are called without a test, so unlike those of topBar()
        // all three must be set.
        _clicked(approve, [card, on = hooks.onApprove] { on(card); });
        _clicked(editApprove, [card, on = hooks.onEditApprove] { on(card); });
        _clicked(dismiss, [card, on = hooks.onDismiss] { on(card); });
        buttons->addWidget(approve);
        buttons->addWidget(editApprove);
        buttons->addStretch(1);
        buttons->addWidget(dismiss);
        rowColumn->addLayout(buttons);
    }
    return box;
}

QWidget *filterBar(const QList<FilterTab> &tabs, std::optional<MemoryItemKind> filter,
                   std::function<void(std::optional<MemoryItemKind>)> onPick)
{
    auto *bar = new QWidget;
    bar->setObjectName(u"filterBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const FilterTab &tab : tabs) {
        // An empty filter matches a tab without a kind, so that tab is the selected one when no
        // filter is active.
        auto *button = new FilterTabButton(tab, tab.kind == filter);
        button->setProperty("count", tab.count);
        // A click flips a checkable button before clicked is emitted, so a click on the selected
        // tab arrives here unchecked. The other tabs are not touched; the bar has to be built
        // again with the new filter to clear the old one. onPick is called unchecked and must be
        // set.
        QObject::connect(button, &QAbstractButton::clicked, button, [button, kind = tab.kind, onPick] {
            // The selected tab stays selected.
            button->setChecked(true);
            onPick(kind);
        });
        row->addWidget(button);
    }
    row->addStretch(1);
    return bar;
}

// Shows the cards of one kind under a heading with their number and an add button. entry makes the
// widget for a card and the column takes it over, so it must return a new widget each time.
// profile only affects the wording.
QWidget *kindSection(MemoryItemKind kind, const QList<MemoryItem> &cards, bool profile, std::function<void()> onAdd,
                     const std::function<QWidget *(const MemoryItem &)> &entry)
{
    QVBoxLayout *column = nullptr;
    QWidget *section = _column(u"kindSection"_s, &column);
    section->setProperty("kind", memoryItemKindName(kind));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(panelLabel(sectionTitle(kind, profile), Pal::meta(), 12.5, u"kindSectionTitle"_s, true));
    heading->addWidget(panelLabel(QString::number(cards.size()), Pal::dim(), 12, u"kindSectionCount"_s));
    heading->addStretch(1);
    QPushButton *add = _textButton(u"+ "_s + addLabel(kind, profile), Pal::accentText(), u"kindSectionAdd"_s, 12);
    _clicked(add, std::move(onAdd));
    heading->addWidget(add);
    column->addLayout(heading);
    column->addWidget(rule());
    // Without cards the hint takes the place of the list, and entry is not called.
    if (cards.isEmpty()) {
        column->addWidget(_wrapped(sectionHint(kind, profile), Pal::dim(), 12.5, u"kindSectionHint"_s));
        return section;
    }
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // The heading already has a line below it, so lines come only between cards: three cards
        // add two.
        if (i > 0)
            column->addWidget(rule());
        column->addWidget(entry(cards[i]));
    }
    return section;
}

// Stands in for the sections while a scene has no cards: one clickable row per kind, in the order
// of kindOrder(), and a bootstrap button at the end.
QWidget *emptyOutline(const MemoryScene &scene, bool profile, std::function<void(MemoryItemKind)> onAdd,
                      std::function<void()> onBootstrap)
{
    QVBoxLayout *column = nullptr;
    QWidget *outline = _column(u"emptyOutline"_s, &column);
    column->addWidget(_wrapped(emptyOutlineIntro(scene, profile), Pal::meta(), 13.5, u"emptyOutlineIntro"_s));
    for (const MemoryItemKind kind : kindOrder()) {
        // Compares with the first kind instead of counting, which works as long as a kind appears
        // only once in kindOrder().
        if (kind != kindOrder().first())
            column->addWidget(rule());
        // Each row holds its own copy of onAdd together with its kind. onAdd is called without a
        // test and must be set, while an empty onBootstrap is accepted below.
        auto *row = new HoverableRegion([onAdd, kind] { onAdd(kind); }, 8);
        row->setObjectName(u"emptyOutlineRow"_s);
        row->setProperty("kind", memoryItemKindName(kind));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(panelLabel(sectionTitle(kind, profile), Pal::textStrong(), 13.5, u"emptyOutlineTitle"_s, true));
        texts->addWidget(_wrapped(sectionHint(kind, profile), Pal::dim(), 12.5, u"emptyOutlineHint"_s));
        line->addLayout(texts, 1);
        QLabel *add = panelLabel(u"+ "_s + addLabel(kind, profile), Pal::dim(), 12.5, u"emptyOutlineAdd"_s);
        line->addWidget(add, 0, Qt::AlignVCenter);
        // The new sheet replaces the label's old one, so the size is repeated along with the
        // colour. It has to match the 12.5 given when the label was made, or the text would change
        // size on the first hover.
        row->setOnHover([add](bool hovered) {
            add->setStyleSheet(u"color: %1; font-size: 12.5px;"_s.arg((hovered ? Pal::accentText() : Pal::dim()).name()));
        });
        column->addWidget(row);
    }
    column->addWidget(rule());
    QPushButton *bootstrap =
        _textButton(trPair(u"不想从零手写？从 Claude / Cursor / Codex 的历史对话与规则一键整理 →"_s,
                           u"Prefer not to start from scratch? Bootstrap from Claude / Cursor / Codex history & rules →"_s),
                    Pal::accentText(), u"emptyOutlineBootstrap"_s);
    bootstrap->setIcon(LineGlyph::icon(LineGlyphKind::Sparkle, Pal::accentText(), 14));
    _clicked(bootstrap, std::move(onBootstrap));
    column->addWidget(bootstrap, 0, Qt::AlignLeft);
    return outline;
}

// Shows the cards that are out of use, folded behind a toggle. The section does not remember
// whether it is open: the toggle only calls onToggle, and the caller builds the section again with
// the other value of expanded.
QWidget *historySection(const QList<MemoryItem> &cards, bool expanded, std::function<void()> onToggle,
                        const CardAction &onRestore)
{
    QVBoxLayout *column = nullptr;
    QWidget *section = _column(u"historySection"_s, &column);
    QPushButton *toggle = _textButton(historyHeading(int(cards.size())), Pal::meta(), u"historyToggle"_s, 12.5, true);
    toggle->setIcon(LineGlyph::icon(expanded ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight, Pal::meta(), 12));
    _clicked(toggle, std::move(onToggle));
    column->addWidget(toggle, 0, Qt::AlignLeft);
    // Folded, only the toggle with its count is returned, so no rows are built for cards that are
    // not shown.
    if (!expanded)
        return section;
    column->addWidget(rule());
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const MemoryItem &card = cards[i];
        QWidget *row = _cardRow(column, u"historyRow"_s, card, i == 0);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        QLabel *title = _wrapped(card.title, Pal::meta(), 13, u"historyTitle"_s);
        // Only a card with a replacement is struck through; cards here for another reason keep a
        // plain title.
        if (card.status == MemoryItemStatus::Superseded)
            title->setStyleSheet(title->styleSheet() + u" text-decoration: line-through;"_s);
        texts->addLayout(_titleRow(card.kind, title));
        if (!card.content.isEmpty()) {
            // At most two lines, cut with an ellipsis.
            QLabel *content = panelLabel(card.content, Pal::dim(), 12, u"historyContent"_s);
            content->setWordWrap(true);
            content->setMaximumHeight(content->fontMetrics().lineSpacing() * 2 + 2);
            texts->addWidget(content);
        }
        line->addLayout(texts, 1);
        QPushButton *restore = _textButton(trPair(u"恢复"_s, u"Restore"_s), Pal::accentText(), u"historyRestore"_s, 12);
        // The handler keeps copies of the card and of onRestore, which must be set because it is
        // called without a test.
        _clicked(restore, [card, onRestore] { onRestore(card); });
        line->addWidget(restore, 0, Qt::AlignTop);
    }
    return section;
}

} // namespace MemoryScenePageParts
