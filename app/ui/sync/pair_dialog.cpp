/*
 * Runs the add-device dialog from one set of state fields: an action changes the fields, and
 * render draws the body again from them. scan fills the device list, a row's button or
 * connectManual leads to connectTo, and finish stores the name in the shared result, emits the
 * signal and schedules the deletion. The three actions are coroutines that may outlive the dialog,
 * so after an await they go on only through the pointer from their ScreenGuard and only while
 * m_finished is false. runPairDialog waits for the signal and then reads the result.
 */
#include "app/ui/sync/pair_dialog.h"

#include "app/ui/theme/display_text.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/transport/request_signing.h"
#include "app/sync/sync_service.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/sync/pair_address.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_label.h"
#include "app/ui/widgets/panel_button.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/ui/sync/verify_code_label.h"
#include "app/ui/widgets/panel_body.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 440;
constexpr int kHelloTimeoutMs = 5000;

QString _scanEmptyText()
{
    return trPair(QStringLiteral("附近没搜到在线的 Tessaline。请确认另一台设备在同一 Wi-Fi 且已打开 App。"),
                  QStringLiteral("No Tessaline devices found nearby. Make sure the other device is on the same "
                                 "Wi-Fi with the app open."));
}

} // namespace

// The fixed parts are built once here, and later only m_body is replaced. render comes after all
// of them because it uses the pointers set along the way, from m_rescan to m_manualConnect.
PairDialog::PairDialog(QWidget *window, SyncService &service, std::shared_ptr<std::optional<QString>> result)
    : ModalBarrier(window)
    , m_service(service)
    , m_result(std::move(result))
{
    setObjectName(QStringLiteral("PairDialog"));
    m_cardWidget = new QFrame();
    m_cardWidget->setObjectName(QStringLiteral("PairDialogCard"));
    m_cardWidget->setAttribute(Qt::WA_StyledBackground, true);
    m_cardWidget->setStyleSheet(cardStyle(m_cardWidget->objectName()));
    auto *outer = new QVBoxLayout(m_cardWidget);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(m_scroll);

    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("PairDialogContent"));
    content->setStyleSheet(QStringLiteral("QWidget#PairDialogContent { background: transparent; }"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(22, 18, 22, 20);
    column->setSpacing(12);

    auto *head = new QHBoxLayout();
    head->setSpacing(6);
    head->addWidget(panelLabel(trPair(QStringLiteral("添加设备"), QStringLiteral("Add Device")), Pal::textStrong(), 16,
                           QStringLiteral("pairTitle"), true),
                    1);
    m_rescan = new QToolButton();
    m_rescan->setObjectName(QStringLiteral("pairRescan"));
    m_rescan->setToolTip(trPair(QStringLiteral("重新搜索"), QStringLiteral("Rescan")));
    m_rescan->setIcon(LineGlyph::icon(LineGlyphKind::Sync, Pal::meta(), 16));
    m_rescan->setAutoRaise(true);
    m_rescan->setCursor(Qt::PointingHandCursor);
    // QCoro starts a task at the call and lets it run on after the returned object is gone, so the
    // handler need not keep it.
    connect(m_rescan, &QToolButton::clicked, this, [this] { scan(); });
    // The spinner and the rescan button take turns in the head: render shows exactly one of them.
    m_rescanSpinner = new ProgressRing(14);
    m_rescanSpinner->setFixedSize(26, 26);
    auto *close = new QToolButton();
    close->setObjectName(QStringLiteral("pairClose"));
    close->setToolTip(L10n::close());
    close->setIcon(LineGlyph::icon(LineGlyphKind::Close, Pal::meta(), 16));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(m_rescanSpinner);
    head->addWidget(m_rescan);
    head->addWidget(close);
    column->addLayout(head);

    QLabel *hint = panelLabel(trPair(QStringLiteral("另一台设备只需打开 Tessaline，点「连接」后在对方屏幕上点允许即可。"),
                                 QStringLiteral("Open Tessaline on the other device, click \"Connect\", then tap Allow "
                                                "on its screen.")),
                          Pal::meta(), 12.5, QStringLiteral("pairHint"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // The holder stays in the column while bodies come and go inside it, so each new body lands
    // between the hint and the status line.
    m_bodyHolder = new QVBoxLayout();
    m_bodyHolder->setSpacing(0);
    column->addLayout(m_bodyHolder);
    m_statusLabel = panelLabel(QString(), Pal::meta(), 12.5, QStringLiteral("pairStatus"));
    m_statusLabel->setWordWrap(true);
    column->addWidget(m_statusLabel);
    m_manual = buildManualSection();
    column->addWidget(m_manual);
    // Takes up spare height, so the parts above stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);

    // A press beside the card ends the dialog just as the close button does, with no name.
    connect(this, &ModalBarrier::dismissed, this, [this] { finish(std::nullopt); });
    // The window less 20 on each side up to 440 wide; as tall as what it
    // shows, up to 82 % of the window, beyond which its content scrolls.
    CardSize::set(m_cardWidget, CardSize::column(kCardWidth, 0.82, 20).measuredBy([content](int width) {
        // Inside the card's one-pixel border.
        const int inner = width - 2;
        // Wrapped labels grow taller as the width shrinks, so the height is asked for at the inner
        // width. At the full 440 the content is measured at 438, and the 2 added back is the
        // border above and below.
        return (content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height()) + 2;
    }));
    setCard(m_cardWidget);
    render();
    // The first scan starts once the dialog is on screen.
    QTimer::singleShot(0, this, [this] { scan(); });
}

PairDialog::~PairDialog()
{
    // A dialog destroyed without finish, for example together with its window, still has to tell
    // whoever waits for the signal. The shared result stays empty in that case. The flag is set
    // first so that a slot reached by the signal cannot start finish.
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(false);
    }
}

// Only creates the section and its connections. What is visible or enabled in it is decided by
// render, which the constructor calls later.
QWidget *PairDialog::buildManualSection()
{
    auto *section = new QWidget();
    section->setObjectName(QStringLiteral("pairManual"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    m_manualToggle = panelButton(PanelButtonKind::Text,
                                 trPair(QStringLiteral("搜不到？手动填地址"), QStringLiteral("Not found? Enter address manually")),
                                 Pal::accentText());
    m_manualToggle->setObjectName(QStringLiteral("pairManualToggle"));
    connect(m_manualToggle, &QPushButton::clicked, this, [this] { setManualOpen(!m_manualOpen); });
    column->addWidget(m_manualToggle, 0, Qt::AlignLeft);

    m_manualContent = new QWidget();
    auto *row = new QHBoxLayout(m_manualContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_address = new QLineEdit();
    m_address->setObjectName(QStringLiteral("pairAddress"));
    m_address->setPlaceholderText(trPair(QStringLiteral("对方地址，例如 192.168.1.23"), QStringLiteral("Peer address, e.g. 192.168.1.23")));
    m_address->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3;"
                                            " border-radius: 7px; padding: 6px 9px; font-size: 13px; }")
                                 .arg(Pal::text().name(), Pal::inputBg().name(), Pal::border().name()));
    connect(m_address, &QLineEdit::returnPressed, this, [this] { connectManual(); });
    m_manualConnect = panelButton(PanelButtonKind::Primary, trPair(QStringLiteral("连接"), QStringLiteral("Connect")));
    m_manualConnect->setObjectName(QStringLiteral("pairManualConnect"));
    connect(m_manualConnect, &QPushButton::clicked, this, [this] { connectManual(); });
    row->addWidget(m_address, 1);
    row->addWidget(m_manualConnect);
    column->addWidget(m_manualContent);
    return section;
}

// Draws from the fields alone, so a method that changes a shown field has to end here, directly or
// through setStatus. The first case that applies wins: waiting card, device list, scanning row, or
// no body. A rescan with three known devices therefore keeps their rows while the spinner turns,
// because the list is tested before m_scanning.
void PairDialog::render()
{
    // connectTo sets both fields before it draws and clears both on failure, so the card stays up
    // for the whole wait.
    const bool waiting = m_connecting.has_value() && !m_code.isEmpty();
    m_rescan->setVisible(!m_scanning);
    m_rescanSpinner->setVisible(m_scanning);
    // During a scan the button is hidden as well; during a pairing it stays visible but cannot be
    // clicked.
    m_rescan->setEnabled(!m_scanning && !m_connecting);

    // With nothing to show, no branch below sets m_body, so the later test relies on it being null
    // from here on.
    dropPanelBody(m_bodyHolder, m_body);
    if (waiting) {
        m_body = waitingCard();
    } else if (!m_discovered.isEmpty()) {
        m_body = new QWidget();
        auto *list = new QVBoxLayout(m_body);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        // as_const keeps the loop from detaching the list, which shares its data with the scan's
        // result.
        for (const Peer &peer : std::as_const(m_discovered))
            list->addWidget(deviceRow(peer));
    } else if (m_scanning) {
        m_body = new QWidget();
        auto *row = new QHBoxLayout(m_body);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(10);
        row->addWidget(new ProgressRing(16));
        row->addWidget(panelLabel(trPair(QStringLiteral("正在搜索同一局域网的设备…"), QStringLiteral("Scanning LAN for devices…")),
                              Pal::meta(), 12.5, QStringLiteral("pairScanning")),
                       1);
    }
    if (m_body) {
        m_bodyHolder->addWidget(m_body);
        // Shown now: a layout shows a new child of a shown dialog only later.
        m_body->show();
    }

    m_statusLabel->setText(m_status);
    m_statusLabel->setVisible(!m_status.isEmpty());
    // No other address can be entered while a pairing request waits for its answer.
    m_manual->setVisible(!m_connecting);
    m_manualToggle->setIcon(
        LineGlyph::icon(m_manualOpen ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight, Pal::accentText(), 14));
    m_manualContent->setVisible(m_manualOpen);
    // m_scanning also covers the /hello request of connectManual, so the button is disabled during
    // that too.
    m_manualConnect->setEnabled(!m_scanning);
    // What is shown changed, and the card's height follows it. A control
    // shown or hidden above (the spinner and the rescan button differ in
    // height) only marks the content's layout for a later pass: the layout
    // is brought up to date first, or the card keeps the height of what it
    // showed before.
    m_scroll->widget()->layout()->activate();
    placeCard();
    Q_EMIT redrawn();
}

// Reads m_discovered and m_trustedIds besides peer, so both must be current before render builds
// the rows.
QWidget *PairDialog::deviceRow(const Peer &peer)
{
    auto *rowWidget = new QFrame();
    rowWidget->setObjectName(QStringLiteral("pairDeviceRow"));
    rowWidget->setAttribute(Qt::WA_StyledBackground, true);
    rowWidget->setStyleSheet(QStringLiteral("QFrame#pairDeviceRow { background: %1; border-radius: 9px; }")
                                 .arg(Pal::cardAlt().name()));
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 9, 10, 9);
    row->setSpacing(10);
    // The picture is a guess from the name: "MacBook Pro" contains "mac" in lower case and gets
    // the laptop, and a name without it gets the phone.
    auto *glyph = new LineGlyph(
        peer.name.toLower().contains(QStringLiteral("mac")) ? LineGlyphKind::Laptop : LineGlyphKind::Phone, 22);
    glyph->setColor(Pal::meta());
    row->addWidget(glyph);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString shown = displayText(peer.name.isEmpty() ? peer.host : peer.name);
    QLabel *name = panelLabel(shown, Pal::textStrong(), 13.5, QStringLiteral("pairDeviceName"), true);
    // With the Ignored policy the layout disregards the label's natural width, so a long name
    // cannot push the connect button out of the card. The tool tip carries the name for that case.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(plainToolTip(shown));
    texts->addWidget(name);
    // Trust goes by device id, so a device that changed its name or address is still recognised.
    const bool trusted = m_trustedIds.contains(peer.device);
    // The whole list goes along because the port is also shown when another row has the same host.
    texts->addWidget(panelLabel(displayText(shownPeerAddress(peer, m_discovered)) + (trusted ? trPair(QStringLiteral(" · 已绑定"), QStringLiteral(" · Paired")) : QString()),
                            Pal::meta(), 11.5, QStringLiteral("pairDeviceHost")));
    row->addLayout(texts, 1);
    QPushButton *connectButton =
        trusted ? panelButton(PanelButtonKind::Text, trPair(QStringLiteral("重连"), QStringLiteral("Reconnect")), Pal::accentText())
                : panelButton(PanelButtonKind::Primary, trPair(QStringLiteral("连接"), QStringLiteral("Connect")));
    connectButton->setObjectName(QStringLiteral("pairDeviceConnect"));
    // The handler keeps its own copy of peer, since m_discovered may be replaced before the click.
    // connectTo takes another copy by value, because its redraw drops the very row whose click is
    // running.
    connect(connectButton, &QPushButton::clicked, this, [this, peer] { connectTo(peer); });
    row->addWidget(connectButton);
    return rowWidget;
}

// Dereferences m_connecting, so it may be called only while that is set; render's test for waiting
// ensures it.
QWidget *PairDialog::waitingCard()
{
    auto *card = new QFrame();
    card->setObjectName(QStringLiteral("pairWaiting"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("QFrame#pairWaiting { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(Pal::cardAlt().name(), Pal::border().name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    const QString name = m_connecting->name.isEmpty() ? m_connecting->host : m_connecting->name;
    auto *top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(new ProgressRing(16));
    QLabel *waiting = panelLabel(trPair(QStringLiteral("等待「") + name + QStringLiteral("」确认…"),
                                    QStringLiteral("Waiting for \"") + name + QStringLiteral("\" to confirm…")),
                             Pal::textStrong(), 13.5, QStringLiteral("pairWaitingText"), true);
    waiting->setWordWrap(true);
    top->addWidget(waiting, 1);
    column->addLayout(top);
    auto *bottom = new QHBoxLayout();
    bottom->setSpacing(10);
    QLabel *verify = panelLabel(trPair(QStringLiteral("请在对方屏幕上核对并点「允许」"),
                                   QStringLiteral("Verify the code and tap \"Allow\" on the other device")),
                            Pal::meta(), 12, QStringLiteral("pairWaitingHint"));
    verify->setWordWrap(true);
    bottom->addWidget(verify, 1);
    // Only the label gets the spaced form; m_code keeps the plain one that goes out with the
    // request.
    bottom->addWidget(verifyCodeLabel(spacedCode(m_code), 16));
    column->addLayout(bottom);
    return card;
}

void PairDialog::setManualOpen(bool open)
{
    m_manualOpen = open;
    render();
}

// Also serves as the redraw for other fields: the actions change theirs first and then call this,
// so a single render shows everything together. An empty text hides the status line.
void PairDialog::setStatus(const QString &text)
{
    m_status = text;
    render();
}

// Only the first call counts, whether it comes from the close button, a press beside the card or a
// completed pairing. Later calls leave the stored result alone.
void PairDialog::finish(std::optional<QString> name)
{
    if (m_finished)
        return;
    // Raised before hiding and emitting, so a call that either of them sets off returns at once,
    // and the destructor does not emit a second time.
    m_finished = true;
    *m_result = std::move(name);
    hide();
    // The result is already stored here, because runPairDialog reads it once the signal has
    // resumed it.
    Q_EMIT finished(m_result->has_value());
    // Deletion waits for the event loop: a button's handler or one of the coroutines may still be
    // running inside this object.
    deleteLater();
}

// Looks for devices on the network and loads the trusted ones to mark them. It does nothing while
// another scan, a /hello request or a pairing is under way.
QCoro::Task<> PairDialog::scan()
{
    if (m_scanning || m_connecting)
        co_return;
    // From the first co_await on the dialog may be gone, so the code after it uses the pointer
    // from screen.get() and not the members directly.
    ScreenGuard screen(this);
    m_scanning = true;
    setStatus(QString());
    SyncService &service = m_service;
    try {
        // The probe and the store read run side by side.
        QCoro::Task<QList<Peer>> probe = service.discoverDevices();
        QCoro::Task<QList<TrustedDevice>> trusted = service.peers();
        const QList<Peer> found = co_await probe;
        const QList<TrustedDevice> devices = co_await trusted;
        PairDialog *self = screen.get();
        // The pointer alone is not enough: finish hides the dialog and deletes it later, so for a
        // while it exists but is already closed.
        if (!self || self->m_finished)
            co_return;
        // List and ids are replaced only after both awaits have succeeded. If either throws, the
        // earlier rows stay, with the error text below them.
        self->m_discovered = found;
        self->m_trustedIds.clear();
        for (const TrustedDevice &device : devices)
            self->m_trustedIds.insert(device.id);
        self->m_scanning = false;
        self->setStatus(found.isEmpty() ? _scanEmptyText() : QString());
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "scanning for devices failed:" << error.what();
        PairDialog *self = screen.get();
        if (!self || self->m_finished)
            co_return;
        // Has to be reset on this path too, or the spinner would keep turning and scan would
        // refuse to start again.
        self->m_scanning = false;
        self->setStatus(trPair(QStringLiteral("搜索失败："), QStringLiteral("Scan failed: ")) +
                        QString::fromUtf8(error.what()));
    }
}

// Sends one pairing request at a time and waits for the outcome. Success closes the dialog with
// the returned name; failure returns it to the list with the error as status.
QCoro::Task<> PairDialog::connectTo(Peer peer)
{
    if (m_connecting)
        co_return;
    ScreenGuard screen(this);
    m_connecting = peer;
    // Each attempt gets a new code. It is set before the redraw, so the waiting card shows the
    // same code that is then passed to requestPair.
    m_code = RequestSigning::newVerifyCode();
    setStatus(QString());
    SyncService &service = m_service;
    try {
        const QString name = co_await service.requestPair(peer, m_code);
        if (PairDialog *self = screen.get(); self && !self->m_finished)
            self->finish(name);
    } catch (const std::exception &error) {
        qCInfo(lcUi) << "pairing with" << peer.host << "failed:" << error.what();
        PairDialog *self = screen.get();
        if (!self || self->m_finished)
            co_return;
        // With both fields cleared, render brings back the list and the manual section, and
        // another attempt can start.
        self->m_connecting.reset();
        self->m_code.clear();
        self->setStatus(QString::fromUtf8(error.what()));
    }
}

// Works in two steps: /hello supplies the id and name that a typed address lacks, and then the
// usual connectTo takes over with the completed peer.
QCoro::Task<> PairDialog::connectManual()
{
    if (m_connecting)
        co_return;
    ScreenGuard screen(this);
    const QString typed = trimText(m_address->text());
    if (typed.isEmpty()) {
        setStatus(trPair(QStringLiteral("请先输入对方局域网地址"), QStringLiteral("Please enter the peer’s LAN address first")));
        co_return;
    }
    const PairAddress address = PairAddress::parse(typed);
    // The scanning flag stands for this request as well: it shows the spinner, keeps scan from
    // starting and disables the connect button until the answer is in.
    m_scanning = true;
    setStatus(trPair(QStringLiteral("正在连接 ") + address.host + QStringLiteral("…"),
                     QStringLiteral("Connecting to ") + address.host + QStringLiteral("…")));
    const std::optional<QVariantMap> hello = co_await helloOf(address.host, address.port);
    PairDialog *self = screen.get();
    if (!self || self->m_finished)
        co_return;
    // Lowered before either outcome is drawn, so neither the error line nor the waiting card
    // appears with the head's spinner still turning.
    self->m_scanning = false;
    if (!hello) {
        self->setStatus(trPair(QStringLiteral("连不上 ") + address.host + QStringLiteral("，请确认地址和网络，以及对方已打开 Tessaline"),
                               QStringLiteral("Cannot reach ") + address.host +
                                   QStringLiteral(". Check the address, network, and make sure Tessaline is open.")));
        co_return;
    }
    // Host and port stay as typed; only the id and name come from the answer. Without a "name" key
    // the typed host serves as the name, and without "device" the id is empty.
    Peer peer;
    peer.device = hello->value(QStringLiteral("device")).toString();
    peer.name = hello->contains(QStringLiteral("name")) ? hello->value(QStringLiteral("name")).toString() : address.host;
    peer.host = address.host;
    peer.port = address.port;
    co_await self->connectTo(peer);
}

// Uses no dialog state, so it can run to its end after the dialog has closed. Failures of the
// request come back as nullopt, which leaves the caller a single test.
QCoro::Task<std::optional<QVariantMap>> PairDialog::helloOf(QString host, int port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/hello"));
    // A host that QUrl does not accept makes the URL invalid, and no request is sent.
    if (!url.isValid())
        co_return std::nullopt;
    HttpClient client;
    try {
        const HttpResult answer =
            co_await client.send("GET", url, QByteArray(), QByteArray(), kHelloTimeoutMs, HttpClient::smallAnswerBytes);
        if (answer.status != 200)
            co_return std::nullopt;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
        // An array is refused as well, because the caller looks up values by key.
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            co_return std::nullopt;
        co_return document.object().toVariantMap();
    } catch (const std::exception &error) {
        qCInfo(lcUi) << "no hello from" << host << port << ":" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> runPairDialog(QWidget *host, SyncService &service)
{
    QWidget *window = host ? host->window() : nullptr;
    // Shared with the dialog, so it can still be read here when the dialog has already been
    // deleted.
    auto result = std::make_shared<std::optional<QString>>();
    QPointer<PairDialog> dialog = new PairDialog(window, service, result);
    co_await awaitAnswer(dialog.data(), &PairDialog::finished);
    co_return *result;
}

QCoro::Task<bool> showPairDialog(QWidget *host)
{
    // Returns before SyncService::instance() is reached, so a call without a host does not touch
    // the service.
    if (!host)
        co_return false;
    const std::optional<QString> name = co_await runPairDialog(host, SyncService::instance());
    // Tests for presence and not for text, so a paired device with an empty name still counts.
    co_return name.has_value();
}
