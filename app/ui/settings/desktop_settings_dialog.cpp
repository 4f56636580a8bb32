/*
 * Builds the settings window: a navigation rail beside one page that is created anew for each tab.
 * A press on a rail entry goes through selectTab(), which asks m_state for permission, updates the
 * rail and lets showPage() replace the page. The agent page also needs the rules text, which
 * ensureRulesLoaded() fetches in the background while a progress ring takes its place. Theme and
 * language changes take another path, rebuild(), which restyles the frame and the existing page
 * instead of creating a new one. The dialog's size follows its parent window through an event
 * filter.
 */
#include "app/ui/settings/desktop_settings_dialog.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/sync/clip_settings_panel.h"
#include "app/ui/settings/rules_settings_panel.h"
#include "app/ui/settings/settings_general_tab.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/platform_appearance.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/sync/sync_settings_panel.h"
#include "app/ui/settings/trash_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRailWidth = 176;
constexpr int kCloseSize = 28;

// The return after the switch serves a value outside the enumerators.
LineGlyphKind tabGlyph(DesktopSettingsTab tab)
{
    switch (tab) {
    case DesktopSettingsTab::General:
        return LineGlyphKind::Sliders;
    case DesktopSettingsTab::Ai:
        return LineGlyphKind::Sparkle;
    case DesktopSettingsTab::Agent:
        return LineGlyphKind::AgentHead;
    case DesktopSettingsTab::Clipper:
        return LineGlyphKind::BookmarkPlus;
    case DesktopSettingsTab::Sync:
        return LineGlyphKind::Sync;
    case DesktopSettingsTab::Trash:
        return LineGlyphKind::Bin;
    }
    return LineGlyphKind::Sliders;
}

// One entry of the navigation rail: an icon and a one-line label; the
// current tab's entry on the accent tint.
class RailItem final : public QWidget {
public:
    // Taps are reported through a plain callback, so the class needs no signals of its own. The
    // entry does not mark itself as current; the dialog does that once the change is accepted.
    RailItem(DesktopSettingsTab tab, std::function<void(DesktopSettingsTab)> onTap)
        : m_tab(tab)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("SettingsRailItem"));
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the entry when the pointer enters or leaves, which the underMouse()
        // check in paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
    }
    DesktopSettingsTab tab() const { return m_tab; }
    void setCurrent(bool current)
    {
        m_current = current;
        update();
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The current entry keeps its tint under the pointer; the hover colour is for the others.
        if (m_current || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_current ? Pal::accentTint() : Pal::cardAlt());
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        // Centred vertically: with the fixed height of 34, the 16-pixel icon starts at (34 - 16) /
        // 2 = 9.
        LineGlyph::paint(painter, QRectF(10, (height() - 16) / 2.0, 16, 16), tabGlyph(m_tab),
                         m_current ? Pal::accentText() : Pal::meta());
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(m_current ? QFont::Medium : QFont::Normal);
        painter.setFont(f);
        painter.setPen(m_current ? Pal::accentText() : Pal::text());
        // The text starts 10 pixels after the icon, which ends at 26, and stops 8 before the right
        // edge. In the 176-wide rail with margins of 10, an entry is 156 wide, so the label gets
        // 156 - 44 = 112 pixels before it is elided.
        const QRect textBox(36, 0, width() - 44, height());
        // The label is looked up while painting, so a repaint is enough to show it in a new
        // language.
        painter.drawText(
            textBox, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(f).elidedText(DesktopSettingsDialog::tabLabel(m_tab), Qt::ElideRight, textBox.width()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onTap(m_tab);
    }

private:
    DesktopSettingsTab m_tab;
    std::function<void(DesktopSettingsTab)> m_onTap;
    bool m_current = false;
};

} // namespace

// Groups the rail's widgets with the file-local RailItem. The pointers do not own anything: the
// widgets belong to the dialog through their Qt parents. m_rail is a unique_ptr to this type, so
// it can only be destroyed where this definition is visible, as in the destructor below.
struct DesktopSettingsDialog::Rail {
    QWidget *widget = nullptr;
    QLabel *title = nullptr;
    QWidget *divider = nullptr;
    QList<RailItem *> items;
};

// The starting tab is read from m_inputs because inputs has been moved from by then; m_inputs
// therefore has to be declared before m_state. The frame is built before it is styled, and both
// come before the first page, which needs the page holder and the close button.
DesktopSettingsDialog::DesktopSettingsDialog(DesktopSettingsInputs inputs, QWidget *parent)
    : QDialog(parent)
    , m_inputs(std::move(inputs))
    , m_state(m_inputs.initialTab)
    , m_rail(std::make_unique<Rail>())
{
    setObjectName(QStringLiteral("DesktopSettingsDialog"));
    setModal(true);
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowTitle(L10n::settings());
    buildFrame();
    styleFrame();

    // The whole dialog follows the theme and the language. Queued, so the
    // theme host has resolved the palette when the dialog reads it.
    connect(&AppTheme::instance(), &ValueNotifierBase::changed, this, &DesktopSettingsDialog::scheduleRebuild,
            Qt::QueuedConnection);
    connect(&AppLocale::instance(), &ValueNotifierBase::changed, this, &DesktopSettingsDialog::scheduleRebuild,
            Qt::QueuedConnection);
    connect(
        &PlatformAppearance::instance(), &PlatformAppearance::brightnessChanged, this,
        [this] {
            // Under a fixed light or dark theme, the system's brightness has no effect on the
            // palette.
            if (AppTheme::instance().value() == ThemeMode::System)
                scheduleRebuild();
        },
        Qt::QueuedConnection);

    m_window = parent ? parent->window() : nullptr;
    if (m_window) {
        // Lets eventFilter() see the window's resizes; the first fit is made directly, since no
        // resize may follow.
        m_window->installEventFilter(this);
        fitTo(m_window->size());
    } else {
        fitTo(QSize(1180, 780));
    }
    showPage();
    // Comes after the first page is shown. If the dialog opens on the agent tab, that page is the
    // progress ring until the rules arrive.
    ensureRulesLoaded();
}

DesktopSettingsDialog::~DesktopSettingsDialog()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

// Used for painting the rail entries and for their accessible names. A value outside the
// enumerators gives an empty label.
QString DesktopSettingsDialog::tabLabel(DesktopSettingsTab tab)
{
    switch (tab) {
    case DesktopSettingsTab::General:
        return trPair(QStringLiteral("通用"), QStringLiteral("General"));
    case DesktopSettingsTab::Ai:
        return L10n::aiSettings();
    case DesktopSettingsTab::Agent:
        return trPair(QStringLiteral("Agent 集成"), QStringLiteral("Agent & MCP"));
    case DesktopSettingsTab::Clipper:
        return L10n::webClipper();
    case DesktopSettingsTab::Sync:
        return trPair(QStringLiteral("同步与设备"), QStringLiteral("Sync & Devices"));
    case DesktopSettingsTab::Trash:
        return L10n::trash();
    }
    return {};
}

// Runs once and creates the fixed parts without texts or colours; styleFrame() adds those and can
// be repeated.
void DesktopSettingsDialog::buildFrame()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    m_rail->widget = new QWidget();
    m_rail->widget->setObjectName(QStringLiteral("SettingsRail"));
    m_rail->widget->setAttribute(Qt::WA_StyledBackground, true);
    m_rail->widget->setFixedWidth(kRailWidth);
    auto *rail = new QVBoxLayout(m_rail->widget);
    rail->setContentsMargins(10, 20, 10, 12);
    rail->setSpacing(2);
    m_rail->title = new QLabel();
    m_rail->title->setContentsMargins(10, 0, 0, 10);
    rail->addWidget(m_rail->title);
    // Each entry keeps a copy of this callback. It captures the dialog, which the entries, as its
    // descendants, do not outlive.
    const auto onTap = [this](DesktopSettingsTab tab) { selectTab(tab); };
    for (const DesktopSettingsTab tab : {DesktopSettingsTab::General, DesktopSettingsTab::Ai, DesktopSettingsTab::Agent,
                                         DesktopSettingsTab::Clipper, DesktopSettingsTab::Sync}) {
        auto *item = new RailItem(tab, onTap);
        m_rail->items << item;
        rail->addWidget(item);
    }
    // Takes up the free height, which pushes the divider and the trash entry to the bottom.
    rail->addStretch(1);
    m_rail->divider = new QWidget();
    m_rail->divider->setFixedHeight(1);
    rail->addWidget(m_rail->divider);
    rail->addSpacing(6);
    auto *trash = new RailItem(DesktopSettingsTab::Trash, onTap);
    // Trash sits apart on screen but belongs to the same list, so the loops that mark the current
    // entry cover it too.
    m_rail->items << trash;
    rail->addWidget(trash);
    row->addWidget(m_rail->widget);

    m_railRule = new QWidget();
    m_railRule->setFixedWidth(1);
    row->addWidget(m_railRule);

    auto *pageArea = new QWidget();
    m_pageHolder = new QVBoxLayout(pageArea);
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pageArea, 1);

    // Deliberately outside the layout: a direct child of the dialog that floats over the page
    // area. resizeEvent() places it, and it has to be raised whenever something may have come to
    // lie above it.
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("SettingsClose"));
    m_close->setFixedSize(kCloseSize, kCloseSize);
    m_close->setIconSize(QSize(16, 16));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
}

// Sets properties only and creates no widgets, so rebuild() can call it again for a new palette or
// language. The colours are written into the style sheets as text and would otherwise stay those
// of the old theme.
void DesktopSettingsDialog::styleFrame()
{
    setWindowTitle(L10n::settings());
    setStyleSheet(ModalBarrier::cardStyle(objectName()));
    m_rail->widget->setStyleSheet(QStringLiteral("#SettingsRail { background: %1; border-top-left-radius: 13px;"
                                                 " border-bottom-left-radius: 13px; }")
                                      .arg(Pal::page().name()));
    m_rail->title->setText(L10n::settings());
    m_rail->title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(Pal::textStrong().name()));
    m_rail->divider->setStyleSheet(QStringLiteral("background: %1;").arg(Pal::rule().name()));
    for (RailItem *item : std::as_const(m_rail->items)) {
        item->setCurrent(item->tab() == m_state.tab());
        item->setAccessibleName(tabLabel(item->tab()));
    }
    m_railRule->setStyleSheet(QStringLiteral("background: %1;").arg(Pal::rule().name()));

    // Drawn at 64 pixels and marked with a ratio of 4, the icon measures 64 / 4 = 16 logical
    // pixels, the button's icon size, and stays sharp on dense screens.
    QPixmap icon(64, 64);
    icon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed further and copied into
        // the icon.
        QPainter painter(&icon);
        LineGlyph::paint(painter, QRectF(0, 0, 64, 64), LineGlyphKind::Close, Pal::meta());
    }
    icon.setDevicePixelRatio(4);
    m_close->setIcon(QIcon(icon));
    m_close->setToolTip(trPair(QStringLiteral("关闭"), QStringLiteral("Close")) + QStringLiteral(" (Esc)"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 7px; background: transparent; }"
                                          "QToolButton:hover { background: %1; }")
                               .arg(Pal::cardAlt().name()));
    m_close->raise();
}

void DesktopSettingsDialog::fitTo(QSize view)
{
    const QSize size = DesktopSettingsState::dialogSize(view);
    // The size alone is not enough to return early: it could match by chance before setFixedSize()
    // has ever pinned it, so the minimum is compared as well.
    if (size == this->size() && minimumSize() == size)
        return;
    setFixedSize(size);
    // The barrier that holds the dialog places it again.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool DesktopSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // When the resize event arrives, the window already has its new size. The event is only
    // observed and still passed on, so the window handles it as usual.
    if (watched == m_window && event->type() == QEvent::Resize)
        fitTo(m_window->size());
    return QDialog::eventFilter(watched, event);
}

void DesktopSettingsDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps 14 pixels free to the right of the button. For a dialog 900 wide, it goes to x = 900 -
    // 14 - 28 = 858.
    m_close->move(width() - 14 - kCloseSize, 15);
    m_close->raise();
}

void DesktopSettingsDialog::selectTab(DesktopSettingsTab tab)
{
    // When the state turns the change down, the page in view is left alone together with anything
    // typed into it.
    if (!m_state.selectTab(tab))
        return;
    for (RailItem *item : std::as_const(m_rail->items))
        item->setCurrent(item->tab() == tab);
    showPage();
    ensureRulesLoaded();
}

// Deletes the old page at once and creates the one for the current tab, so input not yet saved on
// a page is gone after a switch. Work still waiting in a page must be ready for that, as the
// guards in AiSettingsPanel are. Pointers to the old page must not be used after this call.
void DesktopSettingsDialog::showPage()
{
    if (m_page) {
        m_pageHolder->removeWidget(m_page);
        delete m_page;
    }
    switch (m_state.tab()) {
    case DesktopSettingsTab::General:
        m_page = new SettingsGeneralTab();
        break;
    case DesktopSettingsTab::Ai:
        m_page = new AiSettingsPanel(true);
        break;
    case DesktopSettingsTab::Agent:
        // rulesText() is dereferenced only once the state reports the rules ready. Until then the
        // ring stands in, and ensureRulesLoaded() calls showPage() again at the end of the load.
        if (m_state.rulesReady())
            m_page = new RulesSettingsPanel(*m_state.rulesText(), m_inputs.editRules, m_inputs.bootstrapMemory,
                                            m_inputs.initialAgentTab, true);
        else
            m_page = new ProgressRing(20);
        break;
    case DesktopSettingsTab::Clipper:
        m_page = new ClipSettingsPanel(true);
        break;
    case DesktopSettingsTab::Sync:
        m_page = new SyncSettingsPanel(true, m_inputs.syncChanged);
        break;
    case DesktopSettingsTab::Trash:
        // The database pointer is dereferenced here, so the inputs have to carry one before this
        // tab is opened.
        m_page = new TrashPage(*m_inputs.db, m_inputs.trashChanged);
        break;
    }
    m_pageHolder->addWidget(m_page);
    m_close->raise();
    // Sent after the new page is in the layout, so a listener finds it in place.
    Q_EMIT pageChanged();
}

// Called after the first page and after each accepted tab change; beginRulesLoad() decides whether
// a load starts now, so repeated calls need no check of their own.
QCoro::Task<> DesktopSettingsDialog::ensureRulesLoaded()
{
    if (!m_state.beginRulesLoad())
        co_return;
    ScreenGuard guard(this);
    // The copy lives in the coroutine's frame. A loader that is itself a coroutine lambda reads
    // its captures from the function object while it runs, and the one in m_inputs disappears with
    // the dialog.
    const std::function<QCoro::Task<QString>()> loader = m_inputs.loadRules;
    // Stays without a value if the loader throws, whereas a missing loader counts as a successful
    // load of an empty text.
    std::optional<QString> text;
    try {
        if (loader)
            text = co_await loader();
        else
            text = QString();
    } catch (const std::exception &error) {
        // The agent page opens on an empty rules text.
        qCWarning(lcUi) << "loading the agent rules note failed:" << error.what();
    }
    DesktopSettingsDialog *self = guard.get();
    if (!self)
        co_return;
    self->m_state.finishRulesLoad(text);
    // The page is replaced only if the agent tab is in view, where the ring has to give way. On
    // another tab a new page would throw away what the user is doing; the text waits in the state
    // instead.
    if (self->m_state.tab() == DesktopSettingsTab::Agent)
        self->showPage();
}

void DesktopSettingsDialog::scheduleRebuild()
{
    // Already queued: a theme and a language change in one turn rebuild once.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the rebuild, so a change that arrives during it can queue another one.
            m_rebuildPending = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// Keeps the current page and lets it update itself in place, unlike showPage(). A page that does
// not implement Rebuildable gives a null cast and is only repainted.
void DesktopSettingsDialog::rebuild()
{
    styleFrame();
    if (auto *page = dynamic_cast<Rebuildable *>(m_page))
        page->rebuild();
    // Widgets that paint themselves, such as the rail entries, read the palette while painting and
    // need a repaint to pick up new colours.
    for (QWidget *w : findChildren<QWidget *>())
        w->update();
}

// Shows the dialog over host and completes when it is finished; no result is handed back, since
// the callbacks in inputs report changes.
QCoro::Task<> showDesktopSettingsDialog(QWidget *host, DesktopSettingsInputs inputs)
{
    QPointer<DesktopSettingsDialog> dialog = new DesktopSettingsDialog(std::move(inputs), host);
    ModalBarrier::present(dialog, host);
    // A dialog destroyed with its window while open ends the wait as well.
    co_await awaitAnswer(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
    // Null if the dialog was destroyed together with its window, in which case there is nothing
    // left to delete.
    if (dialog)
        dialog->deleteLater();
}
