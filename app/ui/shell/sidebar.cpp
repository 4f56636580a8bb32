/*
 * Builds a fixed-width column from top to bottom: brand row, navigation entries, a scrolling
 * middle, an agent card and a footer. The constructor creates the widgets once; afterwards rebuild
 * applies colours and translated texts and ends in refresh, which copies counts, sync time and
 * detected agents from the shared DesktopHomeState. That state's changed signal runs refresh
 * alone. User actions leave as signals, except for the theme switch and the card's two dismissals,
 * which act directly. The two sections of the middle area are handed in from outside and replace
 * empty placeholders.
 */
#include "app/ui/shell/sidebar.h"

#include "app/common/clock.h"
#include "app/common/tr.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/shell/sidebar_agent_hint.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/sidebar_hover_tip.h"
#include "app/ui/shell/sidebar_nav_entry.h"
#include "app/ui/shell/sidebar_toggle_button.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/thin_scroll_bar.h"
#include "app/ui/theme/ui_text.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int _marginX = 12;
constexpr int _iconButton = 26;
constexpr int _rowHeight = 34;
// Width of the frame lines. The painters inset their rectangle by half of it, 0.4 px, because a
// pen is centred on its path and would otherwise be clipped at the widget's edge.
constexpr double _frameWidth = 0.8;
constexpr double _frameRadius = 8;
constexpr int _tipDelayMs = 400;
constexpr int _settingsTipDelayMs = 500;

// A label that never grows past its place: it wraps into at most maxLines
// lines and ends the last one with an ellipsis.
class Text : public QLabel {
public:
    Text(int pixelSize, QFont::Weight weight, int maxLines, QWidget *parent)
        : QLabel(parent)
        , m_maxLines(maxLines)
    {
        setFont(fontWithPixelSize(font(), pixelSize, weight));
        // Ignored lets the layout squeeze the label below its text width, which is what brings out
        // the ellipsis instead of a demand for more room. The height is reserved for maxLines
        // lines even when the text is shorter, so a changing text does not move the widgets below.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(font()).lineSpacing() * maxLines);
    }

    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

    void setFontFamily(const QFont &family)
    {
        // Only the typeface comes from the argument: the size and weight chosen at construction
        // are put back, as a system font brings its own.
        QFont next = family;
        next.setPixelSize(font().pixelSize());
        next.setWeight(font().weight());
        setFont(next);
    }

    // The width of the whole text on a single line, whatever maxLines is. The Ignored policy keeps
    // layouts from using it, but buildFooter reads it to fix the shortcut's width.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_color);
        const QFontMetrics metrics(font());
        if (m_maxLines == 1) {
            // An alignment set without a vertical part, such as the plain AlignRight of the
            // shortcut, would draw at the top; AlignVCenter is added for that case.
            painter.drawText(rect(), int(alignment() | Qt::AlignVCenter),
                             metrics.elidedText(text(), Qt::ElideRight, width()));
            return;
        }
        QTextLayout layout(text(), font());
        layout.beginLayout();
        for (int line = 0; line < m_maxLines; ++line) {
            QTextLine textLine = layout.createLine();
            if (!textLine.isValid())
                break;
            textLine.setLineWidth(width());
            const int baseline = line * metrics.lineSpacing() + metrics.ascent();
            const bool last = line == m_maxLines - 1;
            const QString shown = last ? metrics.elidedText(text().mid(textLine.textStart()), Qt::ElideRight, width())
                                       : text().mid(textLine.textStart(), textLine.textLength());
            painter.drawText(QPointF(0, baseline), shown);
        }
        layout.endLayout();
    }

private:
    int m_maxLines;
    QColor m_color;
};

// A square button holding one glyph, with a soft background under the
// pointer.
class IconButton : public QAbstractButton {
public:
    IconButton(LineGlyphKind kind, int size, int glyphSize, QWidget *parent)
        : QAbstractButton(parent)
        , m_kind(kind)
        , m_glyphSize(glyphSize)
    {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
        // Qt repaints a WA_Hover widget when the pointer enters or leaves, which the underMouse()
        // test in paintEvent relies on. Without a focus policy, a click leaves the keyboard focus
        // where it was.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }

    void setGlyph(LineGlyphKind kind, const QColor &color)
    {
        m_kind = kind;
        m_color = color;
        update();
    }
    LineGlyphKind glyph() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::cardAlt());
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const double offset = (width() - m_glyphSize) / 2.0;
        LineGlyph::paint(painter, QRectF(offset, offset, m_glyphSize, m_glyphSize), m_kind, m_color);
    }

private:
    LineGlyphKind m_kind;
    int m_glyphSize;
    QColor m_color;
};

// A text button: a quiet link, or a small filled button in the accent tint.
class TextButton : public QAbstractButton {
public:
    enum class Look { Link, Filled };

    TextButton(Look look, QWidget *parent)
        : QAbstractButton(parent)
        , m_look(look)
    {
        setFont(fontWithPixelSize(font(), 11, look == Look::Filled ? QFont::DemiBold : QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int padX = m_look == Look::Filled ? 10 : 2;
        return {metrics.horizontalAdvance(text()) + padX * 2, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont shown = font();
        QColor color = Pal::dim();
        if (m_look == Look::Filled) {
            QColor fill = Pal::accentTint();
            if (underMouse() || isDown())
                fill = Pal::accent();
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
            color = (underMouse() || isDown()) ? Pal::page() : Pal::accentText();
        } else if (underMouse()) {
            shown.setUnderline(true);
            color = Pal::meta();
        }
        painter.setFont(shown);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Look m_look;
};

// A row framed by a thin border; a click anywhere that a child button does
// not take runs onClick.
class FramedRow : public QWidget {
public:
    explicit FramedRow(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(_rowHeight);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    // Called on a left-button release inside the row; may be left empty. A child button accepts
    // its own mouse events, so pressing the sync row's menu button does not start a sync as well.
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Pal::border(), _frameWidth));
        painter.setBrush(underMouse() ? Pal::cardAlt() : Qt::transparent);
        const double inset = _frameWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _frameRadius, _frameRadius);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

// The agent hint's frame.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Pal::border(), _frameWidth));
        painter.setBrush(Pal::card());
        const double inset = _frameWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Pal::rule());
    }
};

// Names the theme a click leads to, not the current one. rebuild picks the switch's glyph by the
// same rule, and the two must agree.
QString _themeTip()
{
    return Pal::isLight() ? trPair(QStringLiteral("切换深色模式"), QStringLiteral("Switch to Dark Mode"))
                          : trPair(QStringLiteral("切换白天模式"), QStringLiteral("Switch to Light Mode"));
}

} // namespace

// The widgets are owned by their Qt parents, so these are plain pointers that need no deletion
// here. The build methods set them, and all are in place before the first rebuild or refresh uses
// them.
struct Sidebar::Private {
    // Brand row
    LineGlyph *bolt = nullptr;
    Text *brand = nullptr;
    SidebarToggleButton *toggle = nullptr;
    IconButton *theme = nullptr;
    // Navigation
    QList<SidebarNavEntry *> entries;
    // Middle area
    QScrollArea *middle = nullptr;
    QVBoxLayout *middleColumn = nullptr;
    // Both slots are empty placeholders at first; after setSpacesSection or setMemorySection the
    // pointer holds the section itself.
    QWidget *spacesSlot = nullptr;
    QWidget *memorySlot = nullptr;
    // Agent hint
    Card *hint = nullptr;
    LineGlyph *hintIcon = nullptr;
    Text *hintTitle = nullptr;
    IconButton *hintClose = nullptr;
    Text *hintText = nullptr;
    TextButton *hintNever = nullptr;
    TextButton *hintConnect = nullptr;
    // Footer
    Divider *divider = nullptr;
    FramedRow *syncRow = nullptr;
    LineGlyph *syncIcon = nullptr;
    Text *syncLabel = nullptr;
    IconButton *syncMenu = nullptr;
    FramedRow *settingsRow = nullptr;
    LineGlyph *gear = nullptr;
    Text *settingsLabel = nullptr;
    Text *settingsHint = nullptr;

    QList<SidebarRules::NavEntry> shownEntries;
};

Sidebar::Sidebar(DesktopHomeState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("Sidebar"));
    // It paints every pixel of its page: what lies behind is not painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(fixedWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_marginX, 10, _marginX, 12);
    column->setSpacing(0);

    // Each build method appends to the column through layout(), so the column has to exist first,
    // and the order of these calls is the order on screen.
    buildBrandRow();
    column->addSpacing(10);
    buildNavigation();
    column->addSpacing(16);
    buildMiddleArea();
    buildAgentHint();
    buildFooter();

    // Connected after the widgets exist, as refresh uses them unchecked. The rebuild that follows
    // gives the first colours and texts; until then the labels and icon buttons hold no valid
    // colour.
    connect(&m_state, &DesktopHomeState::changed, this, &Sidebar::refresh);
    rebuild();
}

// Defined here because the unique_ptr's deleter needs Private to be a complete type.
Sidebar::~Sidebar() = default;

void Sidebar::buildBrandRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(0);
    d->bolt = new LineGlyph(LineGlyphKind::Bolt, 17, this);
    d->brand = new Text(14, QFont::DemiBold, 1, this);
    d->brand->setText(QStringLiteral("Tessaline"));
    d->toggle = new SidebarToggleButton(false, this);
    d->toggle->setObjectName(QStringLiteral("sidebarToggle"));
    d->theme = new IconButton(LineGlyphKind::Moon, _iconButton, 16, this);
    d->theme->setObjectName(QStringLiteral("themeSwitch"));
    SidebarHoverTip::install(d->theme, _tipDelayMs);

    row->addWidget(d->bolt);
    row->addSpacing(6);
    row->addWidget(d->brand, 1);
    row->addWidget(d->toggle);
    row->addWidget(d->theme);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);

    connect(d->toggle, &QAbstractButton::clicked, this, &Sidebar::sidebarToggleRequested);
    connect(d->theme, &QAbstractButton::clicked, this, [] { AppTheme::instance().toggleLightDark(); });
}

void Sidebar::buildNavigation()
{
    // refresh fills the entries by position while each click sends the kind fixed here, so this
    // order must match that of SidebarRules::navEntries. The empty first value stands for all
    // kinds.
    static const std::optional<NoteKind> kinds[] = {std::nullopt, NoteKind::Memo, NoteKind::Doc, NoteKind::Mindmap};
    auto *list = static_cast<QVBoxLayout *>(layout());
    for (const std::optional<NoteKind> &kind : kinds) {
        auto *entry = new SidebarNavEntry(this);
        entry->setObjectName(kind ? QStringLiteral("nav_") + noteKindName(*kind) : QStringLiteral("nav_all"));
        connect(entry, &SidebarNavEntry::clicked, this, [this, kind] { Q_EMIT kindChosen(kind); });
        if (kind == NoteKind::Doc) {
            // Only the Doc entry is given a drop rule. The rule decides whether a drag is
            // accepted; on the drop the note is looked up again from the mime data, and if none is
            // found no signal is sent.
            entry->setDropRule([this](const QMimeData *mime) { return acceptsArticlesDrop(mime); });
            connect(entry, &SidebarNavEntry::dropped, this, [this](const QMimeData *mime) {
                if (const std::optional<Note> note = draggedNote(mime))
                    Q_EMIT noteDroppedOnArticles(*note);
            });
        }
        d->entries.append(entry);
        list->addWidget(entry);
        list->addSpacing(2);
    }
}

void Sidebar::buildMiddleArea()
{
    d->middle = new QScrollArea(this);
    d->middle->setObjectName(QStringLiteral("sidebarMiddle"));
    d->middle->setFrameShape(QFrame::NoFrame);
    d->middle->setWidgetResizable(true);
    d->middle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->middle->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->middle->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget(d->middle);
    d->middleColumn = new QVBoxLayout(content);
    d->middleColumn->setContentsMargins(0, 0, 0, 0);
    d->middleColumn->setSpacing(0);
    // The Spaces tree and the memory-scene list are separate views; they
    // take these two places through setSpacesSection / setMemorySection.
    d->spacesSlot = new QWidget(content);
    d->spacesSlot->setObjectName(QStringLiteral("spacesSlot"));
    d->memorySlot = new QWidget(content);
    d->memorySlot->setObjectName(QStringLiteral("memorySlot"));
    d->middleColumn->addWidget(d->spacesSlot);
    d->middleColumn->addSpacing(14);
    d->middleColumn->addWidget(d->memorySlot);
    d->middleColumn->addStretch(1);
    // setWidget switches the content's background filling on, so it can be switched off only after
    // this call.
    d->middle->setWidget(content);
    // The scroll area paints its content; the sidebar's page colour shows through.
    content->setAutoFillBackground(false);

    // The one item of the column with a stretch factor: it takes the height the other parts leave,
    // and gives some up when the agent card appears.
    static_cast<QVBoxLayout *>(layout())->addWidget(d->middle, 1);
    d->middle->viewport()->installEventFilter(this);
}

void Sidebar::buildAgentHint()
{
    d->hint = new Card(this);
    d->hint->setObjectName(QStringLiteral("agentHint"));
    auto *card = new QVBoxLayout(d->hint);
    card->setContentsMargins(10, 8, 6, 8);
    card->setSpacing(4);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    d->hintIcon = new LineGlyph(LineGlyphKind::AgentHead, 16, d->hint);
    d->hintTitle = new Text(12, QFont::DemiBold, 1, d->hint);
    d->hintClose = new IconButton(LineGlyphKind::Close, 20, 12, d->hint);
    d->hintClose->setObjectName(QStringLiteral("agentHintClose"));
    head->addWidget(d->hintIcon);
    head->addWidget(d->hintTitle, 1);
    head->addWidget(d->hintClose);
    card->addLayout(head);

    d->hintText = new Text(11, QFont::Normal, 2, d->hint);
    d->hintText->setObjectName(QStringLiteral("agentHintText"));
    d->hintText->setContentsMargins(0, 0, 4, 0);
    card->addWidget(d->hintText);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 2, 4, 0);
    d->hintNever = new TextButton(TextButton::Look::Link, d->hint);
    d->hintNever->setObjectName(QStringLiteral("agentHintNever"));
    d->hintConnect = new TextButton(TextButton::Look::Filled, d->hint);
    d->hintConnect->setObjectName(QStringLiteral("agentHintConnect"));
    actions->addWidget(d->hintNever);
    actions->addStretch(1);
    actions->addWidget(d->hintConnect);
    card->addLayout(actions);

    auto *column = static_cast<QVBoxLayout *>(layout());
    // This spacer stays when the card is hidden, so the middle area then ends 8 + 10 = 18 px above
    // the divider.
    column->addSpacing(8);
    column->addWidget(d->hint);
    d->hint->hide();

    // Both dismissals go to SidebarAgentHint with the shared state and do not hide the card here;
    // whether it shows is decided in refresh.
    connect(d->hintClose, &QAbstractButton::clicked, this, [this] { SidebarAgentHint::dismissToday(m_state); });
    connect(d->hintNever, &QAbstractButton::clicked, this, [this] { SidebarAgentHint::dismissForever(m_state); });
    connect(d->hintConnect, &QAbstractButton::clicked, this,
            [this] { Q_EMIT settingsRequested(DesktopSettingsTab::Agent, AgentPanelTab::Mcp); });
}

void Sidebar::buildFooter()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addSpacing(10);
    d->divider = new Divider(this);
    column->addWidget(d->divider);
    column->addSpacing(10);

    d->syncRow = new FramedRow(this);
    d->syncRow->setObjectName(QStringLiteral("syncRow"));
    auto *sync = new QHBoxLayout(d->syncRow);
    sync->setContentsMargins(10, 0, 4, 0);
    sync->setSpacing(8);
    d->syncIcon = new LineGlyph(LineGlyphKind::Sync, 15, d->syncRow);
    d->syncLabel = new Text(12, QFont::Normal, 1, d->syncRow);
    d->syncLabel->setObjectName(QStringLiteral("syncLabel"));
    d->syncMenu = new IconButton(LineGlyphKind::MoreVertical, 24, 15, d->syncRow);
    d->syncMenu->setObjectName(QStringLiteral("syncMenu"));
    SidebarHoverTip::install(d->syncMenu, _tipDelayMs);
    sync->addWidget(d->syncIcon);
    sync->addWidget(d->syncLabel, 1);
    sync->addWidget(d->syncMenu);
    column->addWidget(d->syncRow);
    d->syncRow->onClick = [this] { Q_EMIT syncRequested(); };
    connect(d->syncMenu, &QAbstractButton::clicked, this,
            [this] { Q_EMIT settingsRequested(DesktopSettingsTab::Sync, AgentPanelTab::Rules); });

    column->addSpacing(6);
    d->settingsRow = new FramedRow(this);
    d->settingsRow->setObjectName(QStringLiteral("settingsRow"));
    SidebarHoverTip::install(d->settingsRow, _settingsTipDelayMs);
    auto *settings = new QHBoxLayout(d->settingsRow);
    settings->setContentsMargins(10, 0, 10, 0);
    settings->setSpacing(8);
    d->gear = new LineGlyph(LineGlyphKind::Gear, 15, d->settingsRow);
    d->settingsLabel = new Text(12, QFont::Normal, 1, d->settingsRow);
    d->settingsHint = new Text(11, QFont::Normal, 1, d->settingsRow);
    d->settingsHint->setFontFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    d->settingsHint->setAlignment(Qt::AlignRight);
    d->settingsHint->setText(QStringLiteral("Ctrl+,"));
    d->settingsHint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The font and the text must be set before this, as the width is measured from both. Without a
    // fixed width the label could be squeezed to nothing, because its minimum hint is 0; the 2
    // extra pixels leave slack so that the shortcut is not elided.
    d->settingsHint->setFixedWidth(d->settingsHint->sizeHint().width() + 2);
    settings->addWidget(d->gear);
    settings->addWidget(d->settingsLabel, 1);
    settings->addWidget(d->settingsHint);
    column->addWidget(d->settingsRow);
    d->settingsRow->onClick = [this] { Q_EMIT settingsRequested(DesktopSettingsTab::General, AgentPanelTab::Rules); };
}

// Applies what depends on the theme or the language, so it has to run again when either changes.
// Texts that depend on the state are left to refresh.
void Sidebar::rebuild()
{
    d->bolt->setColor(Pal::accentText());
    d->brand->setColor(Pal::textStrong());
    d->toggle->rebuild();
    d->theme->setGlyph(Pal::isLight() ? LineGlyphKind::Moon : LineGlyphKind::Sun, Pal::meta());
    d->theme->setToolTip(_themeTip());

    d->hintIcon->setColor(Pal::accentText());
    d->hintTitle->setColor(Pal::textStrong());
    d->hintTitle->setText(trPair(QStringLiteral("发现本机 Agent"), QStringLiteral("Local Agent Detected")));
    d->hintClose->setGlyph(LineGlyphKind::Close, Pal::dim());
    d->hintClose->setToolTip(trPair(QStringLiteral("今日不再提示"), QStringLiteral("Hide for today")));
    d->hintText->setColor(Pal::meta());
    d->hintNever->setText(trPair(QStringLiteral("不再提示"), QStringLiteral("Don’t show")));
    d->hintConnect->setText(trPair(QStringLiteral("去连接"), QStringLiteral("Connect")));

    d->syncIcon->setColor(Pal::accentText());
    d->syncLabel->setColor(Pal::text());
    d->syncMenu->setGlyph(LineGlyphKind::MoreVertical, Pal::meta());
    d->syncMenu->setToolTip(trPair(QStringLiteral("同步与设备管理"), QStringLiteral("Sync & Devices")));
    d->gear->setColor(Pal::meta());
    d->settingsLabel->setColor(Pal::text());
    d->settingsLabel->setText(L10n::settings());
    d->settingsHint->setColor(Pal::dim());
    d->settingsRow->setToolTip(L10n::settings() + QStringLiteral(" (Ctrl+,)"));

    // The scroll bar of the middle area stays thin and shows only when needed.
    styleThinScrollBar(d->middle->verticalScrollBar(), 3);

    // The sync label and the card's text are made by refresh, so their wording is renewed here
    // too.
    refresh();
    // The divider, the frames and the card read Pal while painting and have no setter that would
    // trigger a repaint, so every descendant is asked to repaint.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
    update();
}

void Sidebar::refresh()
{
    const HomeLists &lists = m_state.lists();
    SidebarRules::Counts counts;
    counts.all = lists.allCount();
    counts.memo = lists.memoCount();
    counts.article = lists.articleCount();
    counts.mindMap = lists.mindMapCount();
    // An empty scene id counts as no scene, the same as an absent one.
    const bool sceneSelected = lists.activeMemorySceneUuid() && !lists.activeMemorySceneUuid()->isEmpty();
    d->shownEntries =
        SidebarRules::navEntries(counts, lists.kindFilter(), lists.activeProjectUuid().has_value(), sceneSelected);
    for (qsizetype i = 0; i < d->entries.size(); ++i) {
        SidebarNavEntry *entry = d->entries[i];
        // Entry widgets are neither created nor removed here: with four widgets and three entries
        // from the rules, index 3 fails this test and the last widget is hidden. Entries beyond
        // the widgets would not be shown.
        const bool shown = i < d->shownEntries.size();
        if (shown)
            entry->setEntry(d->shownEntries[i]);
        entry->setVisible(shown);
    }

    // Worked out from the clock at this moment, so the wording moves on only when refresh runs
    // again.
    d->syncLabel->setText(SidebarRules::syncLabel(m_state.status().lastSyncAt(), Clock::instance().nowMs()));

    const QStringList &agents = m_state.status().detectedAgents();
    // cardText is asked only for a non-empty list; with no agents the text is cleared and the card
    // hidden.
    d->hintText->setText(agents.isEmpty() ? QString() : SidebarAgentHint::cardText(agents));
    d->hint->setVisible(!agents.isEmpty());
}

// Takes a non-null section, which becomes a child of the scrolled content and so is owned by it.
// Whatever held the place, the placeholder or an earlier section, is deleted once control returns
// to the event loop, so callers must not keep using it. Storing the new pointer lets a later call
// replace it in turn.
void Sidebar::setSpacesSection(QWidget *section)
{
    section->setParent(d->middle->widget());
    d->middleColumn->replaceWidget(d->spacesSlot, section);
    d->spacesSlot->deleteLater();
    d->spacesSlot = section;
}

void Sidebar::setMemorySection(QWidget *section)
{
    section->setParent(d->middle->widget());
    d->middleColumn->replaceWidget(d->memorySlot, section);
    // Deferred rather than immediate, so a section can be replaced from within one of its own
    // signal handlers.
    d->memorySlot->deleteLater();
    d->memorySlot = section;
}

int Sidebar::middleAreaHeight() const
{
    return d->middle->viewport()->height();
}

QList<SidebarRules::NavEntry> Sidebar::navEntries() const
{
    return d->shownEntries;
}

QString Sidebar::syncLabelText() const
{
    return d->syncLabel->text();
}

QString Sidebar::agentHintText() const
{
    // isVisibleTo asks whether the card would show if the sidebar did, so the answer holds even
    // before the window is shown; isVisible() would be false then.
    return d->hint->isVisibleTo(this) ? d->hintText->text() : QString();
}

std::optional<Note> Sidebar::draggedNote(const QMimeData *mime) const
{
    return SidebarArticlesDrop::draggedNote(m_state.lists(), mime);
}

bool Sidebar::acceptsArticlesDrop(const QMimeData *mime) const
{
    const std::optional<Note> note = draggedNote(mime);
    return note && SidebarRules::canDropNoteToStandalone(*note);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport already has its new size when the resize event arrives, so height() is current.
    // The event is only observed: the base class result is returned, and the viewport still gets
    // to handle it.
    if (watched == d->middle->viewport() && event->type() == QEvent::Resize)
        Q_EMIT middleAreaResized(d->middle->viewport()->height());
    return QWidget::eventFilter(watched, event);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // WA_OpaquePaintEvent, set in the constructor, tells Qt not to clear the background, so the
    // whole rectangle must be filled here or old pixels could remain.
    painter.fillRect(rect(), Pal::page());
}
