/*
 * Draws the device page from a few state fields and runs its actions as coroutines. Actions change
 * m_devices, m_status, m_busy or m_loaded and then call render(), which builds the header, rows
 * and buttons anew, so the widgets keep no state of their own. Every coroutine takes a ScreenGuard
 * before its first wait and asks it again afterwards, because the panel can be closed in between.
 * Syncing, unpairing and leaving hold m_busy until they finish and then reload the list; the
 * service's notifiers trigger the same load() on their own.
 */
#include "app/ui/sync/sync_settings_panel.h"

#include "app/ui/theme/display_text.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/sync/sync_service.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/panel_body.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/menu_choice.h"
#include "app/ui/sync/pair_dialog.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_label.h"
#include "app/ui/widgets/panel_button.h"
#include "app/ui/widgets/popup_menu.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/sync/sync_panel_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would also
// draw a border and background round the labels placed inside.
QFrame *_box(const QString &name)
{
    auto *box = new QFrame();
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, Pal::card().name(), Pal::border().name()));
    return box;
}

// A device without a name is shown by its id, so its row and the confirmation question still say
// which device is meant.
QString _displayName(const TrustedDevice &device)
{
    return displayText(device.name.isEmpty() ? device.id : device.name);
}

} // namespace

// The service is held by reference, so one passed in has to outlive the panel. The callback may be
// empty and is tested before each call.
SyncSettingsPanel::SyncSettingsPanel(bool embedded, std::function<void()> onChanged, QWidget *parent,
                                     SyncService *service)
    : QWidget(parent)
    , m_service(service ? *service : SyncService::instance())
    , m_onChanged(std::move(onChanged))
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("SyncSettingsPanel"));
    m_column = new QVBoxLayout(this);
    // Inside the settings dialog the close button sits over the top right.
    m_column->setContentsMargins(28, 24, embedded ? 56 : 28, 24);
    m_column->setSpacing(12);
    // With this as the context object, Qt drops both connections when the panel is destroyed. The
    // returned task is not kept; load() turns a failed read into a status text itself, so nobody
    // has to wait for it.
    connect(&m_service.peersRevision, &ValueNotifierBase::changed, this, [this] { load(); });
    connect(&m_service.lastSyncAt, &ValueNotifierBase::changed, this, [this] { load(); });
    // Drawn once before loading so that the page shows its heading and the waiting dots while the
    // service is being read.
    render();
    load();
}

void SyncSettingsPanel::rebuild()
{
    render();
}

QCoro::Task<> SyncSettingsPanel::load()
{
    ScreenGuard screen(this);
    QList<TrustedDevice> devices;
    // The cause is only noted in the handler and applied after the guard check, since the panel
    // may already be gone when the read fails.
    std::optional<QString> failure;
    try {
        devices = co_await m_service.peers();
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "the trusted devices could not be read:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    // After a wait the members may be reached only through self; this could point to a destroyed
    // panel.
    SyncSettingsPanel *self = screen.get();
    if (!self)
        co_return;
    // A failed read shows its cause and an empty list rather than waiting
    // forever.
    if (failure)
        self->m_status = *failure;
    // A successful read leaves m_status alone, so the message of a finished sync survives the
    // reload that follows it. m_loaded is not reset anywhere, so later reloads keep the present
    // rows on screen instead of going back to the dots.
    self->m_devices = devices;
    self->m_loaded = true;
    self->render();
}

void SyncSettingsPanel::render()
{
    QVBoxLayout *column = startPanelBody(m_column, m_body, 14);
    column->addWidget(header());
    // Until the first load ends, an empty list means "not known yet", so it must not be shown as
    // the invitation to pair a device.
    if (!m_loaded) {
        auto *dots = panelLabel(QStringLiteral("…"), Pal::meta(), 15, QStringLiteral("syncLoading"));
        dots->setAlignment(Qt::AlignCenter);
        column->addWidget(dots);
    } else if (m_devices.isEmpty()) {
        column->addWidget(emptyState());
    } else {
        column->addWidget(deviceCard());
        column->addWidget(actionRow());
    }
    // Independent of the three cases above: after a failed read the box appears below the empty
    // state and gives the cause.
    if (!m_status.isEmpty()) {
        QFrame *box = _box(QStringLiteral("syncStatusBox"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 10, 14, 10);
        QLabel *text = panelLabel(m_status, Pal::text(), 12.5, QStringLiteral("syncStatus"));
        text->setWordWrap(true);
        row->addWidget(text);
        column->addWidget(box);
    }
    finishPanelBody(m_column, m_body);
    // Sent last, when the new body is complete, so a listener can look up the fresh widgets by
    // object name. Pointers to widgets from an earlier drawing should not be kept.
    Q_EMIT redrawn();
}

QWidget *SyncSettingsPanel::header()
{
    auto *head = new QWidget();
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    auto *icon = new LineGlyph(LineGlyphKind::Sync, 20);
    icon->setColor(Pal::accentText());
    row->addWidget(icon);
    row->addWidget(panelLabel(trPair(QStringLiteral("设备管理"), QStringLiteral("Trusted Devices")), Pal::textStrong(), 17,
                          QStringLiteral("PanelHeading"), true));
    if (!m_devices.isEmpty()) {
        QLabel *badge = panelLabel(QString::number(m_devices.size()), Pal::accentText(), 11.5,
                               QStringLiteral("syncCountBadge"), true);
        // Appended to the label's own style sheet, because setting a new one alone would lose the
        // colour and font rules already in it.
        badge->setStyleSheet(badge->styleSheet() +
                             QStringLiteral(" background: %1; border-radius: 8px; padding: 1px 7px;")
                                 .arg(Pal::accentTint().name()));
        row->addWidget(badge);
    }
    row->addStretch(1);
    // The same threshold as SyncPanelRules::removesFromGroup(): the menu exists whenever the rows
    // say "Remove", and the text of that confirmation refers to its "Leave Group" entry. The two
    // have to change together.
    if (m_devices.size() >= 2) {
        auto *more = new QToolButton();
        more->setObjectName(QStringLiteral("syncMoreButton"));
        more->setToolTip(trPair(QStringLiteral("更多选项"), QStringLiteral("More options")));
        more->setIcon(LineGlyph::icon(LineGlyphKind::More, Pal::meta(), 18));
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setEnabled(!m_busy);
        connect(more, &QToolButton::clicked, this, [this, more] { openMenu(more); });
        row->addWidget(more);
    }
    return head;
}

void SyncSettingsPanel::openMenu(QWidget *anchor)
{
    auto *menu = new PopupMenu(this);
    QAction *leave = menu->addAction(trPair(QStringLiteral("退出同步组"), QStringLiteral("Leave Group")));
    // The entry is recognised by this untranslated text, not by its label, which depends on the
    // interface language.
    leave->setData(QStringLiteral("leave"));
    PopupMenu::setDanger(leave);
    // The point is the lower left corner of the button, so the menu opens beneath it. Without a
    // choice the result is empty and nothing happens.
    const std::optional<QString> choice = runMenu(menu, anchor->mapToGlobal(QPoint(0, anchor->height())));
    if (choice && *choice == QLatin1String("leave"))
        leaveGroup();
}

// Shown when the list is empty after a load, which includes a failed read, as load() then stores
// an empty list.
QWidget *SyncSettingsPanel::emptyState()
{
    QFrame *box = _box(QStringLiteral("syncEmpty"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    QLabel *text = panelLabel(trPair(QStringLiteral("还没有绑定设备。\n绑定一次之后，同一 Wi-Fi 下会自动对齐，无需再输地址或配对码。"),
                                 QStringLiteral("No paired devices yet.\nPair once and devices on the same Wi-Fi sync "
                                                "automatically — no IP or code needed.")),
                          Pal::meta(), 13, QStringLiteral("syncEmptyText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    QPushButton *pair =
        panelButton(PanelButtonKind::Primary, trPair(QStringLiteral("绑定一台设备"), QStringLiteral("Pair a Device")));
    pair->setObjectName(QStringLiteral("syncPairButton"));
    connect(pair, &QPushButton::clicked, this, [this] { addDevice(); });
    column->addWidget(pair, 0, Qt::AlignHCenter);
    return box;
}

QWidget *SyncSettingsPanel::deviceCard()
{
    QFrame *card = _box(QStringLiteral("syncDevices"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        // The line goes before each row except the first, so three devices get two dividers and a
        // single one gets none.
        if (i > 0) {
            auto *divider = new QFrame();
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Pal::border().name()));
            column->addWidget(divider);
        }
        column->addWidget(peerRow(m_devices.at(i)));
    }
    return card;
}

QWidget *SyncSettingsPanel::peerRow(const TrustedDevice &device)
{
    auto *rowWidget = new QWidget();
    rowWidget->setObjectName(QStringLiteral("syncDeviceRow"));
    // Ties the row to its device even when two devices carry the same name.
    rowWidget->setProperty("deviceId", device.id);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    auto *glyph =
        new LineGlyph(SyncPanelRules::showsLaptop(device.name) ? LineGlyphKind::Laptop : LineGlyphKind::Phone, 22);
    glyph->setColor(Pal::meta());
    glyph->setObjectName(QStringLiteral("syncDeviceGlyph"));
    row->addWidget(glyph);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel *name = panelLabel(QString(), Pal::textStrong(), 13.5, QStringLiteral("syncRowName"), true);
    name->setMinimumWidth(40);
    // The Ignored policy keeps a long name from widening the page: the label takes whatever width
    // the layout has left, down to the 40 pixels above, and the tooltip carries the name in full.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(_displayName(device));
    name->setToolTip(plainToolTip(_displayName(device)));
    texts->addWidget(name);
    // The age is worked out at drawing time and does not tick on; "5m ago" stays until the next
    // render(). A device with no recorded sync has no time to pass to ago().
    const QString when =
        device.lastSyncAt
            ? trPair(QStringLiteral("上次同步 · "), QStringLiteral("Last synced · ")) +
                  SyncPanelRules::ago(*device.lastSyncAt, Clock::instance().nowMs())
            : trPair(QStringLiteral("还没同步过"), QStringLiteral("Never synced"));
    texts->addWidget(panelLabel(when, Pal::meta(), 11.5, QStringLiteral("syncRowTime")));
    row->addLayout(texts, 1);

    // Only the label depends on the count; the click leads to unpair() in both cases.
    const bool remove = SyncPanelRules::removesFromGroup(int(m_devices.size()));
    QPushButton *action = panelButton(PanelButtonKind::Text, remove ? trPair(QStringLiteral("移出"), QStringLiteral("Remove"))
                                                                   : trPair(QStringLiteral("解绑"), QStringLiteral("Unpair")),
                                      Pal::danger());
    action->setObjectName(QStringLiteral("syncRowAction"));
    action->setEnabled(!m_busy);
    // The device is captured by value, because the reference belongs to m_devices, which load()
    // replaces while the button may still exist.
    connect(action, &QPushButton::clicked, this, [this, device] { unpair(device); });
    row->addWidget(action);
    return rowWidget;
}

QWidget *SyncSettingsPanel::actionRow()
{
    auto *holder = new QWidget();
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QPushButton *sync =
        panelButton(PanelButtonKind::Primary, trPair(QStringLiteral("立即同步"), QStringLiteral("Sync Now")));
    sync->setObjectName(QStringLiteral("syncNowButton"));
    if (m_busy) {
        // A small ring turns in place of the sync icon.
        auto *ring = new ProgressRing(14, sync);
        // The ring is a child of the button but in no layout, so it needs a fixed size and
        // position. A redraw while busy creates a new one.
        ring->setObjectName(QStringLiteral("syncNowSpinner"));
        ring->setFixedSize(16, 16);
        ring->move(12, 8);
    } else {
        sync->setIcon(LineGlyph::icon(LineGlyphKind::Sync, Qt::white, 14));
    }
    sync->setEnabled(!m_busy);
    connect(sync, &QPushButton::clicked, this, [this] { syncNow(); });
    QPushButton *add =
        panelButton(PanelButtonKind::Outline, trPair(QStringLiteral("添加设备"), QStringLiteral("Add Device")));
    add->setObjectName(QStringLiteral("syncAddButton"));
    add->setEnabled(!m_busy);
    connect(add, &QPushButton::clicked, this, [this] { addDevice(); });
    row->addWidget(sync, 1);
    row->addWidget(add, 1);
    return holder;
}

// An empty text takes the status box away. The whole page is redrawn, so fields set just before
// this call show up in the same drawing.
void SyncSettingsPanel::setStatus(const QString &text)
{
    m_status = text;
    render();
}

// Keeps the current status text; a caller that wants it gone has to clear it separately, as
// leaveGroup() does.
void SyncSettingsPanel::setBusy(bool busy)
{
    m_busy = busy;
    render();
}

QCoro::Task<> SyncSettingsPanel::syncNow()
{
    // The disabled button is not enough of a guard, because addDevice() calls this directly. A
    // second run would also clear the busy flag while the first was still going.
    if (m_busy)
        co_return;
    ScreenGuard screen(this);
    // Set before setStatus() so that one redraw shows the text, the ring and the disabled buttons
    // together.
    m_busy = true;
    setStatus(trPair(QStringLiteral("正在找设备…"), QStringLiteral("Finding devices…")));
    // The callback owns a copy of the guard, so a step reported after the panel was closed is
    // dropped.
    const auto onStep = [screen](const QString &step) {
        if (SyncSettingsPanel *self = screen.get())
            self->setStatus(step);
    };
    // Filled on both the normal and the failing path, so it can be read without a test further
    // down.
    std::optional<QuickSyncResult> result;
    try {
        result = co_await m_service.quickSync(onStep);
    } catch (const std::exception &error) {
        // The run failed as a whole: the panel says so with the cause.
        qCWarning(lcUi) << "the quick sync failed:" << error.what();
        result = QuickSyncResult{false, QString::fromUtf8(error.what()), false};
    }
    SyncSettingsPanel *self = screen.get();
    if (!self)
        co_return;
    // Cleared first, because setStatus() redraws and would otherwise leave the buttons disabled.
    self->m_busy = false;
    self->setStatus(result->message);
    // Called after a failed run too, since no test of the result stands in front of it.
    if (self->m_onChanged)
        self->m_onChanged();
    // The outcome stays visible during the reload unless reading the devices fails, which replaces
    // it with that cause.
    co_await self->load();
}

QCoro::Task<> SyncSettingsPanel::addDevice()
{
    ScreenGuard screen(this);
    const std::optional<QString> paired = co_await runPairDialog(this, m_service);
    SyncSettingsPanel *self = screen.get();
    if (!self)
        co_return;
    // Reloads even when the dialog was cancelled, so the list matches the service either way.
    co_await self->load();
    // Loading was another wait, so the earlier pointer may be stale and the guard has to be asked
    // again.
    self = screen.get();
    if (!self || !paired)
        co_return;
    self->setStatus(trPair(QStringLiteral("已绑定 ") + *paired + QStringLiteral("，正在同步…"),
                           QStringLiteral("Paired with ") + *paired + QStringLiteral(", syncing…")));
    co_await self->syncNow();
}

// Taken by value so that the coroutine owns its copy: the device list can be replaced while the
// question is open, and a reference into it would dangle.
QCoro::Task<> SyncSettingsPanel::unpair(TrustedDevice device)
{
    ScreenGuard screen(this);
    const QString name = _displayName(device);
    ConfirmDialogSpec spec;
    spec.danger = true;
    spec.cancelText = trPair(QStringLiteral("取消"), QStringLiteral("Cancel"));
    // The count only selects the wording. Both branches end in the same service.unpair() call with
    // the device's id.
    if (SyncPanelRules::removesFromGroup(int(m_devices.size()))) {
        spec.title = trPair(QStringLiteral("移出设备"), QStringLiteral("Remove Device"));
        spec.body = trPair(QStringLiteral("将把「") + name +
                               QStringLiteral("」从当前同步设备组移出，组内其它设备仍保持互通。\n\n若只想让本机退出同步，请点下方的「退出同步组」。"),
                           QStringLiteral("Remove \"") + name +
                               QStringLiteral("\" from the sync group? Other devices in the group will stay connected.\n\n"
                                              "To disconnect only this device, use \"Leave Group\" below."));
        spec.actionText = trPair(QStringLiteral("移出"), QStringLiteral("Remove"));
    } else {
        spec.title = trPair(QStringLiteral("解除绑定"), QStringLiteral("Unpair Device"));
        spec.body = trPair(QStringLiteral("解除与「") + name + QStringLiteral("」的绑定后，双方将停止自动同步，需要重新连接才能恢复。"),
                           QStringLiteral("Unpair from \"") + name +
                               QStringLiteral("\"? Both devices will stop syncing until paired again."));
        spec.actionText = trPair(QStringLiteral("解绑"), QStringLiteral("Unpair"));
    }
    const bool confirmed = co_await showConfirmDialog(this, std::move(spec));
    SyncSettingsPanel *self = screen.get();
    if (!self || !confirmed)
        co_return;
    // Busy starts only after the confirmation, so cancelling leaves the page as it was.
    self->setBusy(true);
    // The closure captures the service and a copy of the id instead of the panel, so it does not
    // depend on the panel still being there.
    SyncService &service = self->m_service;
    QCoro::Task<> finishing = self->finishChange([&service, id = device.id] { return service.unpair(id); });
    co_await finishing;
}

// Expects the caller to have set m_busy; it is cleared here on success and on failure alike,
// provided the panel still exists.
QCoro::Task<> SyncSettingsPanel::finishChange(std::function<QCoro::Task<>()> change)
{
    ScreenGuard screen(this);
    std::optional<QString> failure;
    try {
        // Creating the task and waiting for it both lie inside the try, so an exception from
        // either point becomes the status text.
        QCoro::Task<> running = change();
        co_await running;
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "changing the trusted devices failed:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    SyncSettingsPanel *self = screen.get();
    if (!self)
        co_return;
    self->m_busy = false;
    // A failed change keeps the present list and tells nobody outside; only the cause is shown.
    if (failure) {
        self->setStatus(*failure);
        co_return;
    }
    // Enables the buttons again before the callback and the reload, which may take a while.
    self->render();
    if (self->m_onChanged)
        self->m_onChanged();
    co_await self->load();
}

QCoro::Task<> SyncSettingsPanel::leaveGroup()
{
    ScreenGuard screen(this);
    ConfirmDialogSpec spec;
    spec.title = trPair(QStringLiteral("退出同步组"), QStringLiteral("Leave Sync Group"));
    spec.body = trPair(QStringLiteral("本机将退出当前同步设备组，组内其它设备之间的绑定与同步不受影响。"),
                       QStringLiteral("This device will leave the sync group. Other devices in the group will remain "
                                      "paired with each other."));
    spec.cancelText = trPair(QStringLiteral("取消"), QStringLiteral("Cancel"));
    spec.actionText = trPair(QStringLiteral("退出"), QStringLiteral("Leave"));
    spec.danger = true;
    const bool confirmed = co_await showConfirmDialog(this, std::move(spec));
    SyncSettingsPanel *self = screen.get();
    if (!self || !confirmed)
        co_return;
    // Unlike unpair(), this clears an older message. Setting the flag directly lets setStatus()
    // show both changes in one redraw.
    self->m_busy = true;
    self->setStatus(QString());
    SyncService &service = self->m_service;
    QCoro::Task<> finishing = self->finishChange([&service] { return service.leaveGroup(); });
    co_await finishing;
}
