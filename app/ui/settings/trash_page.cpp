/*
 * Shows the trash as a list with a preview and carries out restoring and purging. Widgets that
 * stay for the page's life are built once and kept in Parts; tiles, filter chips and the preview
 * are made anew from m_state by render(). User input changes m_state and then renders, while
 * load() fills m_state from the store. Restore, purge and empty run as coroutines that end in
 * finishAction(), which tells the owner and loads again. The page can be destroyed while one of
 * them waits, so after a wait they reach it through a ScreenGuard.
 */
#include "app/ui/settings/trash_page.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/trash_store.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/markdown/note_doc_view.h"
#include "app/ui/settings/mind_map_outline_view.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/theme/display_text.h"
#include "app/ui/widgets/panel_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for the pane's side margins and again in renderList() to work out how wide a text may be,
// so both follow a change.
constexpr int kListPadding = 14;
// Room the banner leaves at its right end for the dialog's close button.
constexpr int kBannerCloseRoom = 52;

// Writes the colour as #AARRGGBB, so that the translucent tints made with withAlpha() keep their
// alpha in a style sheet.
QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QLabel *label(const QString &text, const QColor &ink, int px, int weight = 400)
{
    // Names, briefs and remarks are stored text: shown as written.
    auto *l = new QLabel(displayText(text, DisplayLines::Many));
    // With the default format a QLabel guesses whether its text is rich text; a note titled
    // "<b>x</b>" would then lose its tags and turn bold.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                         .arg(css(ink))
                         .arg(px)
                         .arg(weight));
    return l;
}

// Measures at the pixel size the label will be drawn with, because a label's style sheet size is
// not part of the font passed in. The floor of 20 pixels keeps a very narrow or not yet sized pane
// from asking for a zero or negative width.
QString elided(const QString &text, const QFont &font, int px, int width)
{
    QFont f = font;
    f.setPixelSize(px);
    return QFontMetrics(f).elidedText(text, Qt::ElideRight, std::max(20, width));
}

// text broken into at most two lines of width px; a cut second line ends
// with an ellipsis.
QString twoLines(const QString &text, const QFont &font, int px, int width)
{
    QFont f = font;
    f.setPixelSize(px);
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line is laid out, just to learn how many characters fit; the second line is cut by
    // elidedText() below.
    const QTextLine first = [&] {
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(width);
        return line;
    }();
    layout.endLayout();
    // Empty text, or text that fits on the first line, is returned unchanged and without a line
    // break.
    if (!first.isValid() || first.textLength() >= text.size())
        return text;
    // Trimming drops the space at which the text was broken, so neither line starts or ends with
    // it. If 30 of 80 characters fit, the first line holds those 30 and the remaining 50 are
    // elided to one line.
    const QString rest = text.mid(first.textLength()).trimmed();
    return text.left(first.textLength()).trimmed() + QLatin1Char('\n') +
           QFontMetrics(f).elidedText(rest, Qt::ElideRight, width);
}

LineGlyphKind kindGlyph(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Memo:
        return LineGlyphKind::Bolt;
    case NoteKind::Doc:
        return LineGlyphKind::Document;
    case NoteKind::Mindmap:
        return LineGlyphKind::Tree;
    }
    // Reached just for a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind is not handled.
    return LineGlyphKind::Bolt;
}

LineGlyph *glyph(LineGlyphKind kind, int size, const QColor &color)
{
    auto *g = new LineGlyph(kind, size);
    g->setColor(color);
    return g;
}

// A list tile: a rounded card that selects its item when pressed.
class TrashTile final : public QWidget {
public:
    // The selected state is fixed for the tile's life: select() renders the list again instead of
    // changing a tile.
    TrashTile(bool selected, std::function<void()> onTap)
        : m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("TrashTile"));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() test
        // in paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
    }
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_selected) {
            painter.setPen(QPen(withAlpha(Pal::accentText(), 0.45), 1));
            painter.setBrush(Pal::accentTint());
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(underMouse() ? Pal::cardAlt() : QColor(Qt::transparent));
        }
        painter.drawRoundedRect(box, 9, 9);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The tap leads to select(), which fills the list again, so the call comes last and no
        // member is used after it.
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// The strip over a preview: what is in the trash and for how long, then the
// restore and delete buttons. Side by side when the pane is wide enough for
// both; otherwise the buttons go on a second line rather than being cut.
class TrashBanner final : public QWidget {
public:
    TrashBanner()
    {
        setObjectName(QStringLiteral("TrashBanner"));
        // Lets a plain widget draw the background and bottom border that its style sheet gives it.
        setAttribute(Qt::WA_StyledBackground, true);
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(18, 12, kBannerCloseRoom, 12);
        m_box->setSpacing(10);
        m_info = new QHBoxLayout();
        m_info->setSpacing(8);
        m_buttons = new QHBoxLayout();
        m_buttons->setSpacing(8);
        // The stretch goes to the info row, which pushes the buttons to the right end while both
        // share a line.
        m_box->addLayout(m_info, 1);
        m_box->addLayout(m_buttons);
    }
    QHBoxLayout *info() const { return m_info; }
    QHBoxLayout *buttons() const { return m_buttons; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QMargins margins = m_box->contentsMargins();
        // The width needed for a single row, from the size hints of the two rows and not from
        // their present places, so the answer is the same whichever direction is set. With hints
        // of 200 and 220 it is 18 + 52 + 200 + 10 + 220 = 500: a banner 500 wide keeps one row,
        // one of 499 stacks them.
        const int oneRow = margins.left() + margins.right() + m_info->sizeHint().width() + m_box->spacing() +
                           m_buttons->sizeHint().width();
        const auto direction = width() >= oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Setting the direction causes a new layout pass, so it is done just when the direction
        // changes.
        if (m_box->direction() != direction)
            m_box->setDirection(direction);
    }

private:
    QBoxLayout *m_box = nullptr;
    QHBoxLayout *m_info = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};

// The look and the checked state are both fixed here from current. A click does not restyle the
// chip; setFilter() renders the list again with new chips.
QPushButton *chipButton(const TrashFilterEntry &entry, bool current)
{
    auto *chip = new QPushButton(entry.label + QLatin1Char(' ') + QString::number(entry.count));
    chip->setObjectName(QStringLiteral("TrashChip"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setCheckable(true);
    chip->setChecked(current);
    chip->setStyleSheet(
        current ? QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
                                 " padding: 3px 8px; font-size: 12px; font-weight: 500; }")
                      .arg(css(Pal::accentText()), css(Pal::accentTint()), css(withAlpha(Pal::accentText(), 0.5)))
                : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                 " border-radius: 12px; padding: 3px 8px; font-size: 12px; }"
                                 "QPushButton:hover { background: %3; }")
                      .arg(css(Pal::meta()), css(Pal::border()), css(Pal::cardAlt())));
    return chip;
}

} // namespace

// The pointers do not own anything: the widgets belong to the page through Qt's parent chain. The
// three layouts chips, items and preview are the ones that get emptied and refilled; the other
// parts stay and are just restyled, shown or given new text.
struct TrashPage::Parts {
    QStackedWidget *stack = nullptr;
    // Loading, failed, empty and lists screens.
    QWidget *loading = nullptr;
    QWidget *failed = nullptr;
    QLabel *failedTitle = nullptr;
    QLabel *failedText = nullptr;
    QPushButton *retry = nullptr;
    LineGlyph *failedGlyph = nullptr;
    QWidget *empty = nullptr;
    LineGlyph *emptyGlyph = nullptr;
    QLabel *emptyTitle = nullptr;
    QLabel *emptyText = nullptr;
    QWidget *lists = nullptr;

    QWidget *listPane = nullptr;
    QWidget *paneRule = nullptr;
    LineGlyph *headerGlyph = nullptr;
    QLabel *title = nullptr;
    QLabel *badge = nullptr;
    QPushButton *emptyButton = nullptr;
    QLabel *retention = nullptr;
    QLineEdit *search = nullptr;
    QAction *searchIcon = nullptr;
    QScrollArea *chipScroll = nullptr;
    QHBoxLayout *chips = nullptr;
    QWidget *listRule = nullptr;
    QScrollArea *listScroll = nullptr;
    QVBoxLayout *items = nullptr;

    QVBoxLayout *preview = nullptr;
};

// The order matters: applyStyle() and render() use the pointers that buildStaticParts() sets, and
// load() ends in render(). The task that load() returns is not awaited, so the constructor returns
// while the store is still being read, with the screen for the initial state showing.
TrashPage::TrashPage(NotesDb &db, std::function<void()> onChanged, QWidget *parent, Confirm confirm)
    : QWidget(parent)
    , m_db(db)
    , m_onChanged(std::move(onChanged))
    , m_confirm(std::move(confirm))
    , d(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("TrashPage"));
    if (!m_confirm) {
        QPointer<TrashPage> self(this);
        // Without a confirm function from the caller, the real dialog is used. The closure lives
        // in m_confirm and goes with the page, so its body reads self before the wait and not
        // after it. A page that is already gone counts as the answer no.
        m_confirm = [self](ConfirmDialogSpec spec) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await showConfirmDialog(self.data(), std::move(spec));
        };
    }
    buildStaticParts();
    applyStyle();
    render();
    load();
}

// Defined here, where Parts is a complete type, as the unique_ptr needs that to delete it.
TrashPage::~TrashPage() = default;

qint64 TrashPage::now() const
{
    return Clock::instance().nowMs();
}

// Takes 39 percent of the page, held between 248 and 336 pixels: a page of 750 gives 292, one of
// 600 would give 234 and gets 248, one of 1000 would give 390 and gets 336.
int TrashPage::listPaneWidth(int pageWidth)
{
    return std::clamp(int(pageWidth * 0.39), 248, 336);
}

// Creates the four screens and their connections without texts or colours; applyStyle() supplies
// those, so a change of theme or language needs no new widgets. Call it once, before anything else
// that uses d.
void TrashPage::buildStaticParts()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    d->stack = new QStackedWidget();
    root->addWidget(d->stack);

    d->loading = new QWidget();
    auto *loadingLayout = new QVBoxLayout(d->loading);
    loadingLayout->addWidget(new ProgressRing(18), 0, Qt::AlignCenter);
    d->stack->addWidget(d->loading);

    d->failed = new QWidget();
    auto *failedLayout = new QVBoxLayout(d->failed);
    failedLayout->addStretch(1);
    d->failedGlyph = new LineGlyph(LineGlyphKind::Alert, 34);
    failedLayout->addWidget(d->failedGlyph, 0, Qt::AlignHCenter);
    d->failedTitle = new QLabel();
    d->failedText = new QLabel();
    d->failedText->setWordWrap(true);
    d->failedText->setAlignment(Qt::AlignCenter);
    d->failedText->setMaximumWidth(420);
    // Lets the user select the error message, for instance to copy it.
    d->failedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failedLayout->addWidget(d->failedTitle, 0, Qt::AlignHCenter);
    failedLayout->addWidget(d->failedText, 0, Qt::AlignHCenter);
    d->retry = new QPushButton();
    d->retry->setObjectName(QStringLiteral("TrashRetry"));
    d->retry->setCursor(Qt::PointingHandCursor);
    // load() leaves the state alone until the store has answered, so the failure screen stays up
    // during a retry.
    connect(d->retry, &QPushButton::clicked, this, [this] { load(); });
    failedLayout->addSpacing(6);
    failedLayout->addWidget(d->retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    d->stack->addWidget(d->failed);

    d->empty = new QWidget();
    auto *emptyLayout = new QVBoxLayout(d->empty);
    emptyLayout->addStretch(1);
    d->emptyGlyph = new LineGlyph(LineGlyphKind::Bin, 40);
    emptyLayout->addWidget(d->emptyGlyph, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(8);
    d->emptyTitle = new QLabel();
    d->emptyText = new QLabel();
    emptyLayout->addWidget(d->emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(d->emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    d->stack->addWidget(d->empty);

    d->lists = new QWidget();
    auto *row = new QHBoxLayout(d->lists);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    d->listPane = new QWidget();
    d->listPane->setObjectName(QStringLiteral("TrashListPane"));
    d->paneRule = new QWidget();
    d->paneRule->setFixedWidth(1);
    auto *previewPane = new QWidget();
    row->addWidget(d->listPane);
    row->addWidget(d->paneRule);
    // The preview takes the width that is left, since the list pane and the rule have fixed
    // widths.
    row->addWidget(previewPane, 1);

    auto *column = new QVBoxLayout(d->listPane);
    column->setContentsMargins(kListPadding, 18, kListPadding, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    header->setSpacing(7);
    d->headerGlyph = new LineGlyph(LineGlyphKind::Bin, 17);
    d->title = new QLabel();
    d->badge = new QLabel();
    d->badge->setObjectName(QStringLiteral("TrashBadge"));
    d->emptyButton = new QPushButton();
    d->emptyButton->setObjectName(QStringLiteral("TrashEmptyButton"));
    d->emptyButton->setCursor(Qt::PointingHandCursor);
    connect(d->emptyButton, &QPushButton::clicked, this, [this] { emptyTrash(); });
    header->addWidget(d->headerGlyph);
    header->addWidget(d->title);
    header->addWidget(d->badge);
    header->addStretch(1);
    header->addWidget(d->emptyButton);
    column->addLayout(header);
    d->retention = new QLabel();
    column->addWidget(d->retention);

    d->search = new QLineEdit();
    d->search->setObjectName(QStringLiteral("TrashSearch"));
    d->search->setFixedHeight(34);
    d->search->setClearButtonEnabled(true);
    // Added with an empty icon, as its colour depends on the theme; applyStyle() paints it.
    d->searchIcon = d->search->addAction(QIcon(), QLineEdit::LeadingPosition);
    // Typing and the clear button both arrive here; setQuery() also writes to this field, and its
    // guards stop the two from calling each other in circles.
    connect(d->search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
    column->addWidget(d->search);

    d->chipScroll = new QScrollArea();
    d->chipScroll->setWidgetResizable(true);
    d->chipScroll->setFrameShape(QFrame::NoFrame);
    d->chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->chipScroll->setFixedHeight(28);
    auto *chipRow = new QWidget();
    d->chips = new QHBoxLayout(chipRow);
    d->chips->setContentsMargins(0, 0, 0, 0);
    d->chips->setSpacing(5);
    d->chipScroll->setWidget(chipRow);
    column->addWidget(d->chipScroll);

    d->listRule = new QWidget();
    d->listRule->setFixedHeight(1);
    column->addWidget(d->listRule);

    d->listScroll = new QScrollArea();
    d->listScroll->setWidgetResizable(true);
    d->listScroll->setFrameShape(QFrame::NoFrame);
    d->listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *itemsHolder = new QWidget();
    d->items = new QVBoxLayout(itemsHolder);
    d->items->setContentsMargins(0, 2, 0, 12);
    d->items->setSpacing(4);
    d->listScroll->setWidget(itemsHolder);
    column->addWidget(d->listScroll, 1);

    d->preview = new QVBoxLayout(previewPane);
    d->preview->setContentsMargins(0, 0, 0, 0);
    d->preview->setSpacing(0);
    d->stack->addWidget(d->lists);
}

// Sets the colours and the fixed texts of the lasting parts. It can run any number of times, and
// tiles, chips and the preview are left out because render() makes them with the current colours.
void TrashPage::applyStyle()
{
    // The id selector limits the background to the page itself; a bare declaration would reach its
    // children too.
    setStyleSheet(QStringLiteral("#TrashPage { background: %1; }").arg(css(Pal::sheet())));
    const QString transparent = QStringLiteral("background: transparent;");
    for (QWidget *w : QList<QWidget *>{d->stack, d->loading, d->failed, d->empty, d->lists, d->listPane})
        w->setStyleSheet(transparent);
    d->chipScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    d->listScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    d->paneRule->setStyleSheet(QStringLiteral("background: %1;").arg(css(Pal::rule())));
    d->listRule->setStyleSheet(QStringLiteral("background: %1;").arg(css(Pal::rule())));

    d->failedGlyph->setColor(Pal::danger());
    d->failedTitle->setText(trPair(QStringLiteral("回收站读取失败"), QStringLiteral("Could not read the trash")));
    d->failedTitle->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(css(Pal::textStrong())));
    d->failedText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(css(Pal::meta())));
    d->retry->setText(L10n::retry());
    d->retry->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                       " padding: 6px 18px; font-size: 13px; }")
            .arg(css(Pal::accent())));

    d->emptyGlyph->setColor(Pal::dim());
    d->emptyTitle->setText(trPair(QStringLiteral("回收站是空的"), QStringLiteral("Trash is empty")));
    d->emptyTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(css(Pal::text())));
    d->emptyText->setText(trPair(QStringLiteral("删除的笔记和空间会在这里保留 30 天"),
                                 QStringLiteral("Deleted notes and Spaces stay here for 30 days")));
    d->emptyText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(css(Pal::meta())));

    d->headerGlyph->setColor(Pal::meta());
    d->title->setText(L10n::trash());
    d->title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(css(Pal::textStrong())));
    d->badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 7px;"
                                           " font-size: 11px;")
                                .arg(css(Pal::meta()), css(Pal::cardAlt())));
    d->emptyButton->setText(trPair(QStringLiteral("清空"), QStringLiteral("Empty")));
    d->emptyButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                                 " border-radius: 6px; padding: 3px 8px; font-size: 12px; }"
                                                 "QPushButton:hover { background: %2; }")
                                      .arg(css(Pal::danger()), css(Pal::dangerBg())));
    d->retention->setText(
        trPair(QStringLiteral("保留 30 天后自动彻底清理"), QStringLiteral("Auto-deleted after 30 days")));
    d->retention->setStyleSheet(QStringLiteral("color: %1; font-size: 11.5px;").arg(css(Pal::dim())));

    d->search->setPlaceholderText(trPair(QStringLiteral("搜索回收站…"), QStringLiteral("Search Trash…")));
    d->search->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: 8px; padding: 0 6px; font-size: 13px; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(css(Pal::text()), css(Pal::inputBg()), css(Pal::border()), css(withAlpha(Pal::accentText(), 0.6))));
    // Painted at 32 pixels and then declared to have a ratio of 2, which gives a sharp icon of 16
    // logical pixels. The ratio is set after painting, so the coordinates here are still real
    // pixels: the glyph covers 4 to 28.
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        LineGlyph::paint(painter, QRectF(4, 4, 24, 24), LineGlyphKind::Search, Pal::meta());
    }
    icon.setDevicePixelRatio(2);
    d->searchIcon->setIcon(QIcon(icon));
}

// Both steps are needed: applyStyle() covers the lasting parts, render() makes the tiles, chips
// and preview again in the new colours and language.
void TrashPage::rebuild()
{
    applyStyle();
    render();
}

void TrashPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int paneWidth = listPaneWidth(width());
    // Tile texts are cut to the pane's width beforehand, so a new width means a new list. From a
    // page width of 862 up the pane stays at 336, and resizing leaves the list as it is. The
    // preview is not touched, and rendered() is not emitted on this path.
    if (d->listPane->width() != paneWidth) {
        d->listPane->setFixedWidth(paneWidth);
        if (m_state.screen() == TrashPageState::Screen::Lists)
            renderList();
    }
}

void TrashPage::render()
{
    // Comes before renderList(), which reads the pane's width to decide where to cut the texts.
    d->listPane->setFixedWidth(listPaneWidth(width()));
    switch (m_state.screen()) {
    case TrashPageState::Screen::Loading:
        d->stack->setCurrentWidget(d->loading);
        break;
    case TrashPageState::Screen::LoadFailed:
        d->failedText->setText(m_state.loadError());
        d->stack->setCurrentWidget(d->failed);
        break;
    case TrashPageState::Screen::Empty:
        d->stack->setCurrentWidget(d->empty);
        break;
    case TrashPageState::Screen::Lists:
        d->stack->setCurrentWidget(d->lists);
        renderList();
        renderPreview();
        break;
    }
    // Emitted for each screen, at the end, when the widgets already match the state.
    Q_EMIT rendered();
}

// Empties and refills the chips and the tiles from m_state. The badge takes totalCount(), while
// the tiles take what shownProjects() and shownNotes() return for the query and filter in force.
void TrashPage::renderList()
{
    d->badge->setText(QString::number(m_state.totalCount()));

    clearPanelBody(d->chips);
    const QList<TrashFilterEntry> chips = m_state.availableFilters();
    d->chipScroll->setVisible(!chips.isEmpty());
    for (const TrashFilterEntry &entry : chips) {
        QPushButton *chip = chipButton(entry, entry.filter == m_state.filter());
        // A copy for the click handler, since entry refers to a list that ends with this function.
        const TrashFilter filter = entry.filter;
        connect(chip, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        d->chips->addWidget(chip);
    }
    d->chips->addStretch(1);

    clearPanelBody(d->items);
    const QList<Project> projects = m_state.shownProjects();
    const QList<Note> notes = m_state.shownNotes();
    // The 44 pixels cover the tile's margins (10 + 10), the glyph (15), the gap after it (7) and 2
    // to spare. In a pane of 300 a name gets 300 - 28 - 44 = 228 pixels. A change to the tile's
    // margins or glyph size has to be carried over here.
    const int textWidth = d->listPane->width() - 2 * kListPadding - 44;
    // Read once, so that the remaining time of each tile is worked out from the same moment.
    const qint64 nowMs = now();
    if (projects.isEmpty() && notes.isEmpty()) {
        QLabel *none =
            label(trPair(QStringLiteral("没有匹配的条目"), QStringLiteral("No matching items")), Pal::dim(), 12);
        none->setAlignment(Qt::AlignCenter);
        d->items->addSpacing(40);
        d->items->addWidget(none);
        d->items->addStretch(1);
        // Leaves before the sections are built; the chips above are already in place, so the user
        // can still pick another filter.
        return;
    }
    const auto section = [this](const QString &text) {
        QLabel *title = label(text, Pal::dim(), 11, 600);
        title->setContentsMargins(4, 6, 0, 2);
        d->items->addWidget(title);
    };
    // Makes one tile for a Space or a note. The lambda can capture by reference because it is
    // called inside this function, but the tap handler stays with the tile and therefore holds its
    // own copy of the key.
    const auto tile = [&](const QString &key, LineGlyphKind kind, const QString &name, const QString &second,
                          int secondLines, const QString &left, std::optional<qint64> deletedAt) {
        const bool selected = m_state.selectedKey() == key;
        auto *box = new TrashTile(selected, [this, key] { select(key); });
        // Replaces the name set in the constructor with one that carries the key, which tells the
        // tiles apart.
        box->setObjectName(QStringLiteral("TrashTile:") + key);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(10, 8, 10, 8);
        col->setSpacing(3);
        auto *top = new QHBoxLayout();
        top->setSpacing(7);
        top->addWidget(glyph(kind, 15, selected ? Pal::accentText() : Pal::meta()));
        top->addWidget(label(elided(name, font(), 13, textWidth), Pal::textStrong(), 13, 500), 1);
        col->addLayout(top);
        if (!second.isEmpty()) {
            // The second line has no glyph before it, so it gets back the glyph's 15 pixels and
            // the gap of 7: 250 pixels where the name has 228.
            const int width = textWidth + 22;
            col->addWidget(
                label(secondLines > 1 ? twoLines(second, font(), 12, width) : elided(second, font(), 12, width),
                      Pal::meta(), 12));
        }
        auto *bottom = new QHBoxLayout();
        bottom->addWidget(label(left, Pal::dim(), 11));
        bottom->addStretch(1);
        bottom->addWidget(label(TrashRules::remainLabel(deletedAt, nowMs),
                                TrashRules::isUrgent(deletedAt, nowMs) ? Pal::danger() : Pal::dim(), 11));
        col->addLayout(bottom);
        d->items->addWidget(box);
    };
    if (!projects.isEmpty()) {
        section(L10n::spaces() + QStringLiteral(" (") + QString::number(projects.size()) + QLatin1Char(')'));
        for (const Project &project : projects)
            tile(TrashRules::projectKey(project.uuid), LineGlyphKind::Folder, TrashRules::projectName(project),
                 trimText(project.brief), 1, TrashRules::deletedDateLabel(project.deletedAt), project.deletedAt);
        // The extra gap separates two sections, so it is left out when Spaces are the only one.
        if (!notes.isEmpty())
            d->items->addSpacing(8);
    }
    if (!notes.isEmpty()) {
        section(trPair(QStringLiteral("笔记 ("), QStringLiteral("Notes (")) + QString::number(notes.size()) +
                QLatin1Char(')'));
        // Notes may use two lines for their snippet, whereas the brief of a Space above is cut to
        // one.
        for (const Note &note : notes)
            tile(TrashRules::noteKey(note.uuid), kindGlyph(note.kind), TrashRules::noteTitle(note),
                 TrashRules::noteSnippet(note), 2,
                 TrashRules::kindLabel(note.kind) + QStringLiteral(" · ") +
                     TrashRules::deletedDateLabel(note.deletedAt),
                 note.deletedAt);
    }
    d->items->addStretch(1);
}

// Makes the preview anew on each render(), including those caused by typing in the search field. A
// selected Space is asked for first, then a selected note; with neither, a hint fills the pane.
void TrashPage::renderPreview()
{
    clearPanelBody(d->preview);
    if (const std::optional<Project> project = m_state.selectedProject()) {
        d->preview->addWidget(projectPreview(*project), 1);
    } else if (const std::optional<Note> note = m_state.selectedNote()) {
        d->preview->addWidget(notePreview(*note), 1);
    } else {
        QLabel *hint = label(trPair(QStringLiteral("选择左侧条目以预览"), QStringLiteral("Select an item to preview")),
                             Pal::dim(), 13);
        hint->setAlignment(Qt::AlignCenter);
        d->preview->addWidget(hint, 1);
    }
}

// The part both previews share: gives page a column with the banner on top and returns that
// column, so the caller adds its content below. The label and the urgent colour are worked out
// from one reading of the clock, so they cannot disagree.
QVBoxLayout *TrashPage::previewColumn(QWidget *page, std::optional<qint64> deletedAt, const QString &restoreText,
                                      std::function<void()> onRestore, std::function<void()> onPurge)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const qint64 nowMs = now();
    column->addWidget(previewBanner(TrashRules::remainLabel(deletedAt, nowMs), TrashRules::isUrgent(deletedAt, nowMs),
                                    restoreText, std::move(onRestore), std::move(onPurge)));
    return column;
}

// Builds the strip and connects its buttons to the two callbacks. The callbacks are stored with
// the connections, so what they capture must be held by value.
QWidget *TrashPage::previewBanner(const QString &remainLabel, bool urgent, const QString &restoreText,
                                  std::function<void()> onRestore, std::function<void()> onPurge)
{
    auto *banner = new TrashBanner();
    banner->setStyleSheet(QStringLiteral("#TrashBanner { background: %1; border-bottom: 1px solid %2; }")
                              .arg(css(Pal::page()), css(Pal::rule())));
    QHBoxLayout *info = banner->info();
    const QColor ink = urgent ? Pal::danger() : Pal::meta();
    info->addWidget(glyph(LineGlyphKind::Bin, 15, ink));
    info->addWidget(
        label(trPair(QStringLiteral("位于回收站 · "), QStringLiteral("In Trash · ")) + remainLabel, ink, 12));
    info->addStretch(1);
    QHBoxLayout *row = banner->buttons();

    auto *restore = new QPushButton(restoreText);
    restore->setObjectName(QStringLiteral("TrashRestore"));
    restore->setCursor(Qt::PointingHandCursor);
    // Drawn in white to go with the button's white text. The painter is ended before the ratio is
    // set and the pixmap is turned into an icon, as a pixmap should not be changed while it is
    // being painted on.
    restore->setIcon([] {
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        LineGlyph::paint(painter, QRectF(2, 2, 28, 28), LineGlyphKind::Restore, Qt::white);
        painter.end();
        icon.setDevicePixelRatio(2);
        return QIcon(icon);
    }());
    restore->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                       " padding: 6px 12px; font-size: 12.5px; font-weight: 500; }")
            .arg(css(Pal::accent())));
    connect(restore, &QPushButton::clicked, this, std::move(onRestore));
    row->addWidget(restore);

    auto *purge = new QPushButton(trPair(QStringLiteral("彻底删除"), QStringLiteral("Delete Permanently")));
    purge->setObjectName(QStringLiteral("TrashPurge"));
    purge->setCursor(Qt::PointingHandCursor);
    purge->setIcon([] {
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        LineGlyph::paint(painter, QRectF(2, 2, 28, 28), LineGlyphKind::DeleteForever, Pal::danger());
        painter.end();
        icon.setDevicePixelRatio(2);
        return QIcon(icon);
    }());
    purge->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                        " border-radius: 7px; padding: 5px 12px; font-size: 12.5px; }"
                                        "QPushButton:hover { background: %3; }")
                             .arg(css(Pal::danger()), css(withAlpha(Pal::danger(), 0.45)), css(Pal::dangerBg())));
    connect(purge, &QPushButton::clicked, this, std::move(onPurge));
    row->addWidget(purge);
    row->addStretch(1);
    return banner;
}

QWidget *TrashPage::notePreview(const Note &note)
{
    auto *page = new QWidget();
    QVBoxLayout *column = previewColumn(
        page, note.deletedAt, trPair(QStringLiteral("恢复笔记"), QStringLiteral("Restore Note")),
        [this, note] { restoreNote(note); }, [this, note] { purgeNote(note); });

    auto *meta = new QHBoxLayout();
    meta->setContentsMargins(28, 18, 28, 6);
    meta->setSpacing(6);
    meta->addWidget(glyph(kindGlyph(note.kind), 14, Pal::meta()));
    // A note without a deletion time shows the word with an empty date after it.
    meta->addWidget(label(TrashRules::kindLabel(note.kind) + QStringLiteral("  ·  ") +
                              trPair(QStringLiteral("删除于"), QStringLiteral("Deleted")) + QLatin1Char(' ') +
                              (note.deletedAt ? Note::formatTime(*note.deletedAt) : QString()),
                          Pal::meta(), 12));
    meta->addStretch(1);
    column->addLayout(meta);

    // A memo reads as its blocks (with a play pill per recording); an
    // article as its Markdown; a mind map as its outline with its levels
    // (Markdown lists would draw every branch at one level).
    QWidget *body = nullptr;
    if (note.kind == NoteKind::Memo) {
        body = new NoteDocView(note.doc.value(), 15, 1.72);
    } else if (note.kind == NoteKind::Mindmap && !trimText(note.content).isEmpty()) {
        // The note's title goes in along with the outline text. A mind map with blank content does
        // not come here; it takes the branch below and ends up showing its text or its title.
        body = new MindMapOutlineView(parseMindMapMarkdown(note.content, TrashRules::noteTitle(note)), 15);
        body->setMaximumWidth(680);
    } else {
        // Falls back in two steps: content, then the plain text if content is empty, then the
        // title if what was chosen is blank. A content of just spaces therefore shows the title
        // and not the text.
        QString markdown = !note.content.isEmpty() ? note.content : note.text;
        if (trimText(markdown).isEmpty())
            markdown = TrashRules::noteTitle(note);
        body = new MarkdownView(markdown, 15, 680, Qt::AlignLeft | Qt::AlignTop);
    }
    body->setObjectName(QStringLiteral("TrashNoteBody"));
    auto *content = new QWidget();
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(28, 4, 28, 24);
    contentColumn->addWidget(body);
    contentColumn->addStretch(1);
    // The 56 are the two side margins of 28, which leaves 680 for the body, the same limit the
    // body itself is given.
    content->setMaximumWidth(680 + 56);
    auto *scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return page;
}

// Like notePreview(), but with a card about the Space in place of a document: badge, name,
// deletion time, the brief if there is one, and a remark on what happens to its notes.
QWidget *TrashPage::projectPreview(const Project &project)
{
    auto *page = new QWidget();
    QVBoxLayout *column = previewColumn(
        page, project.deletedAt, trPair(QStringLiteral("恢复空间"), QStringLiteral("Restore Space")),
        [this, project] { restoreProject(project); }, [this, project] { purgeProject(project); });

    auto *body = new QWidget();
    // 560 for the text plus the two side margins of 28, 616 in total.
    body->setMaximumWidth(560 + 56);
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(28, 24, 28, 20);
    content->setSpacing(14);
    auto *head = new QHBoxLayout();
    head->setSpacing(14);
    auto *badge = new QWidget();
    badge->setFixedSize(52, 52);
    badge->setObjectName(QStringLiteral("TrashSpaceBadge"));
    badge->setAttribute(Qt::WA_StyledBackground, true);
    badge->setStyleSheet(
        QStringLiteral("#TrashSpaceBadge { background: %1; border-radius: 12px; }").arg(css(Pal::accentTint())));
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->addWidget(glyph(LineGlyphKind::Folder, 24, Pal::accentText()), 0, Qt::AlignCenter);
    head->addWidget(badge);
    auto *names = new QVBoxLayout();
    names->setSpacing(3);
    QLabel *name = label(TrashRules::projectName(project), Pal::textStrong(), 20, 600);
    name->setWordWrap(true);
    names->addWidget(name);
    names->addWidget(label(L10n::space() + QStringLiteral(" · ") +
                               trPair(QStringLiteral("删除于"), QStringLiteral("Deleted")) + QLatin1Char(' ') +
                               (project.deletedAt ? Note::formatTime(*project.deletedAt) : QString()),
                           Pal::meta(), 12));
    head->addLayout(names, 1);
    content->addLayout(head);
    // A brief of nothing but blanks is skipped, so it leaves no empty gap between the name and the
    // remark.
    if (!trimText(project.brief).isEmpty()) {
        QLabel *brief = label(trimText(project.brief), Pal::text(), 14);
        brief->setWordWrap(true);
        content->addWidget(brief);
    }
    auto *remark = new QWidget();
    remark->setObjectName(QStringLiteral("TrashSpaceRemark"));
    remark->setAttribute(Qt::WA_StyledBackground, true);
    remark->setStyleSheet(
        QStringLiteral("#TrashSpaceRemark { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(css(Pal::cardAlt()), css(Pal::border())));
    auto *remarkRow = new QHBoxLayout(remark);
    remarkRow->setContentsMargins(12, 10, 12, 10);
    remarkRow->setSpacing(8);
    remarkRow->addWidget(glyph(LineGlyphKind::Info, 16, Pal::meta()), 0, Qt::AlignTop);
    QLabel *remarkText =
        label(trPair(QStringLiteral("删除空间不会删除里面的笔记，原笔记已保留在「全部」中。恢复空间后可继续使用。"),
                     QStringLiteral("Deleting a Space does not delete its notes — they remain in All. "
                                    "Restore to use this Space again.")),
              Pal::meta(), 12);
    remarkText->setWordWrap(true);
    remarkRow->addWidget(remarkText, 1);
    content->addWidget(remark);
    content->addStretch(1);

    auto *scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area stretches this holder over the pane, while the body inside it keeps its own
    // width limit and sits at the top left.
    auto *holder = new QWidget();
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    holderRow->addWidget(body, 1, Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    return page;
}

// Works from both directions. Typed text is already in the field, so it is stored and rendered. A
// query set from code differs from the field, so setText() calls back into this method, and that
// inner call stores and renders.
void TrashPage::setQuery(const QString &query)
{
    if (d->search->text() != query)
        d->search->setText(query); // comes back through textChanged
    // Ends the outer call when the inner one has already stored the query, so the page is not
    // rendered twice for one change.
    if (m_state.query() == query)
        return;
    m_state.setQuery(query);
    render();
}

// No check for an unchanged filter: clicking the current chip renders again, which also replaces
// the chip whose checked state the click has just toggled.
void TrashPage::setFilter(TrashFilter filter)
{
    m_state.setFilter(filter);
    render();
}

// Renders the whole page, because the highlight in the list and the preview both depend on the
// selected key.
void TrashPage::select(const QString &key)
{
    m_state.select(key);
    render();
}

// The callback is optional. finishAction() calls it after the store has succeeded; a plain load()
// does not.
void TrashPage::notifyChanged()
{
    if (m_onChanged)
        m_onChanged();
}

// Reads the trash into m_state and renders. The results are gathered in local lists and applied
// together at the end, so a failure halfway leaves no mix of new notes and old Spaces.
QCoro::Task<> TrashPage::load()
{
    ScreenGuard guard(this);
    // Fetched before the first wait, so the store calls below do not go through the page, which
    // may be gone by then. The database itself has to outlive the whole load.
    NotesDb *db = &m_db;
    QList<Note> notes;
    QList<Project> projects;
    try {
        // Comes before the two reads, so that entries whose time is up are no longer listed. If it
        // throws, the reads are skipped and the failure screen appears.
        co_await TrashStore::purgeExpiredTrash(*db);
        notes = co_await TrashStore::listTrashedNotes(*db);
        projects = co_await TrashStore::listTrashedProjects(*db);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "reading the trash failed:" << error.what();
        // The log line is written in either case; the message reaches the screen just when the
        // page still exists.
        if (TrashPage *self = guard.get()) {
            self->m_state.applyLoadFailure(QString::fromUtf8(error.what()));
            self->render();
        }
        co_return;
    }
    TrashPage *self = guard.get();
    if (!self)
        co_return;
    self->m_state.applyLoad(std::move(notes), std::move(projects));
    self->render();
}

// Awaits a store task, then notifies the owner and loads again. call is a reference, so the caller
// must keep the task in a variable until this coroutine has ended, as the five callers do by
// awaiting it at once. The task's own result, such as the int from emptyTrash(), is dropped.
template <class T>
QCoro::Task<> TrashPage::finishAction(QCoro::Task<T> &call, const char *what)
{
    ScreenGuard guard(this);
    try {
        co_await std::move(call);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << what << "failed:" << error.what();
        // After a failure neither the owner is told nor the lists are read again; the page stays
        // as it was and the error goes to the log under the name in what.
        co_return;
    }
    // If the page was closed during the wait, the store's work stands, but neither the callback
    // nor the reload runs.
    if (TrashPage *self = guard.get()) {
        self->notifyChanged();
        co_await self->load();
    }
}

// The store's task is held in a named value and awaited by reference: no
// temporary of these coroutines lives across a suspension.
QCoro::Task<> TrashPage::restoreNote(Note note)
{
    // note is a parameter by value and so lives in the coroutine's frame; it stays valid although
    // the preview it came from is replaced. Restoring goes ahead without a question, unlike
    // purging.
    QCoro::Task<> call = TrashStore::restoreNote(m_db, note.id);
    co_await finishAction(call, "restoring a note from the trash");
}

QCoro::Task<> TrashPage::restoreProject(Project project)
{
    // A Space is addressed by its uuid, where a note goes by its id.
    QCoro::Task<> call = TrashStore::restoreProject(m_db, project.uuid);
    co_await finishAction(call, "restoring a Space from the trash");
}

// Asks first, then purges. The guard is set up before the dialog opens, because the page may be
// closed while the question is still waiting for an answer.
QCoro::Task<> TrashPage::purgeNote(Note note)
{
    ScreenGuard guard(this);
    const QString title = TrashRules::noteTitle(note);
    ConfirmDialogSpec spec;
    spec.title = trPair(QStringLiteral("彻底删除这条笔记？"), QStringLiteral("Delete this note permanently?"));
    // The title is joined in with + and not through arg(), so a title that contains "%1" appears
    // unchanged.
    spec.body =
        trPair(QStringLiteral("「") + title + QStringLiteral("」将被永久清除，无法恢复。"),
               QLatin1Char('"') + title + QStringLiteral("\" will be permanently removed and cannot be recovered."));
    spec.actionText = trPair(QStringLiteral("彻底删除"), QStringLiteral("Delete Permanently"));
    spec.danger = true;
    const bool yes = co_await m_confirm(spec);
    TrashPage *self = guard.get();
    // A no and a vanished page end the same way, with nothing deleted. Below this line the page is
    // reached through self.
    if (!yes || !self)
        co_return;
    QCoro::Task<> call = TrashStore::purgeNote(self->m_db, note.id);
    co_await self->finishAction(call, "purging a note");
}

// Follows the same steps as purgeNote(). The question also says that the notes inside remain,
// since what is purged here is the Space.
QCoro::Task<> TrashPage::purgeProject(Project project)
{
    ScreenGuard guard(this);
    // A Space may have an empty name; the question then shows a placeholder instead of a pair of
    // empty quotation marks.
    const QString name =
        project.name.isEmpty() ? trPair(QStringLiteral("未命名空间"), QStringLiteral("Untitled Space")) : project.name;
    ConfirmDialogSpec spec;
    spec.title = trPair(QStringLiteral("彻底删除这个空间？"), QStringLiteral("Delete this Space permanently?"));
    spec.body = trPair(QStringLiteral("空间「") + name +
                           QStringLiteral("」将被永久清除，无法恢复。空间内的笔记仍保留在「全部」中。"),
                       QStringLiteral("Space \"") + name +
                           QStringLiteral("\" will be permanently removed. Notes inside remain in All."));
    spec.actionText = trPair(QStringLiteral("彻底删除"), QStringLiteral("Delete Permanently"));
    spec.danger = true;
    const bool yes = co_await m_confirm(spec);
    TrashPage *self = guard.get();
    if (!yes || !self)
        co_return;
    QCoro::Task<> call = TrashStore::purgeProject(self->m_db, project.uuid);
    co_await self->finishAction(call, "purging a Space");
}

// Empties the whole trash whatever the search or filter shows: the store call receives the
// database and nothing else, and the question gives the total count.
QCoro::Task<> TrashPage::emptyTrash()
{
    ScreenGuard guard(this);
    const int count = m_state.totalCount();
    // With nothing in the loaded state there is no question and no store call. The count comes
    // from the last load, so it can differ from what the store finds when it runs.
    if (count == 0)
        co_return;
    ConfirmDialogSpec spec;
    spec.title = trPair(QStringLiteral("清空回收站？"), QStringLiteral("Empty Trash?"));
    spec.body = trPair(QStringLiteral("将彻底清除回收站里的 %1 项内容，清空后无法恢复。").arg(count),
                       QStringLiteral("Permanently delete %1 items in Trash? This cannot be undone.").arg(count));
    spec.actionText = trPair(QStringLiteral("彻底清空"), QStringLiteral("Empty Trash"));
    spec.danger = true;
    const bool yes = co_await m_confirm(spec);
    TrashPage *self = guard.get();
    if (!yes || !self)
        co_return;
    QCoro::Task<int> call = TrashStore::emptyTrash(self->m_db);
    co_await self->finishAction(call, "emptying the trash");
}
