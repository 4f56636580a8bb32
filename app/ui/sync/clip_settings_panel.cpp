/*
 * Draws the web clipper page from its member variables and runs the actions behind its buttons.
 * Each action changes some of the state (token, status, flags) and calls render(), which builds
 * the body anew, so widgets are not updated in place. Token loading and rotation are coroutines;
 * they hold a ScreenGuard and ask it for the panel after a wait, since the page may be gone by
 * then. Timers kept in m_timers take the "copied" labels back after copiedMs.
 */
#include "app/ui/sync/clip_settings_panel.h"

#include "app/common/library_folder.h"
#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/sync/clip/clip_token.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/sync/extension_unpacker.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/panel_body.h"
#include "app/ui/widgets/panel_label.h"
#include "app/ui/widgets/panel_button.h"
#include "app/ui/widgets/reveal_file.h"
#include "app/ui/widgets/screen_guard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Also the folder that unpacking deletes and refills, so nothing else may be kept under this name.
// The step and status texts spell the name out and have to change along with it.
const QString kFolderName = QStringLiteral("Tessaline-Clipper");
// Step 1 on the page spells out the same address; the two must stay equal.
const QString kExtensionsAddress = QStringLiteral("chrome://extensions");

// Every text of this page wraps.
QLabel *_label(const QString &text, const QColor &ink, double px, const QString &name, bool bold = false)
{
    QLabel *label = panelLabel(text, ink, px, name, bold);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Empty parts make the other constructor fill in the defaults.
ClipSettingsPanel::ClipSettingsPanel(bool embedded, QWidget *parent)
    : ClipSettingsPanel(embedded, Parts{}, parent)
{
}

ClipSettingsPanel::ClipSettingsPanel(bool embedded, Parts parts, QWidget *parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("ClipSettingsPanel"));
    // Each part is defaulted separately, so a caller may replace one and leave the others empty.
    // This has to come before render() and loadToken(), because the token is read from
    // m_parts.root.
    if (m_parts.root.isEmpty())
        m_parts.root = NotesDb::instance().root();
    if (m_parts.archivePath.isEmpty())
        m_parts.archivePath = appAssetPath(QStringLiteral("extension/tessaline-clipper.zip"));
    if (!m_parts.reveal)
        m_parts.reveal = revealInFileManager;
    m_column = new QVBoxLayout(this);
    // Inside the settings dialog the close button sits over the top right.
    m_column->setContentsMargins(28, 24, embedded ? 56 : 28, 24);
    // The page is drawn first and does not wait for the token. The task returned by loadToken()
    // may be dropped: a QCoro task starts at once and goes on without its handle, redrawing the
    // page when the token arrives.
    render();
    loadToken();
}

// Defined here because the header merely declares OneShotTimer, and the unique_ptr elements need
// the complete type to delete their timers.
ClipSettingsPanel::~ClipSettingsPanel() = default;

QString ClipSettingsPanel::extensionFolder() const
{
    // With the root "/data" this gives "/data/Tessaline-Clipper". The folder need not exist yet;
    // unpacking creates it.
    return QDir(m_parts.root).filePath(kFolderName);
}

void ClipSettingsPanel::rebuild()
{
    // Token, status, copied flags and the open state of the manual section live in members, so
    // they survive the redraw, while colours and translated texts are fetched again.
    render();
}

// Replaces the whole body between startPanelBody() and finishPanelBody(). No pointer to a button
// or label may be kept across a call, and anything that should outlast a redraw belongs in a
// member that is read here.
void ClipSettingsPanel::render()
{
    QVBoxLayout *column = startPanelBody(m_column, m_body, 12);

    auto *head = new QHBoxLayout();
    head->setSpacing(9);
    auto *icon = new LineGlyph(LineGlyphKind::BookmarkPlus, 20);
    icon->setColor(Pal::accentText());
    head->addWidget(icon);
    head->addWidget(_label(L10n::webClipper(), Pal::textStrong(), 17, QStringLiteral("PanelHeading"), true), 1);
    column->addLayout(head);
    column->addWidget(_label(trPair(QStringLiteral("支持 Chrome / Edge / Arc / Brave，剪藏正文、图片、视频与评论到本地。"),
                                    QStringLiteral("Works with Chrome, Edge, Arc, and Brave. Clips articles, images, "
                                                   "videos, and comments locally.")),
                             Pal::meta(), 12.5, QStringLiteral("clipIntro")));

    auto *steps = new QFrame();
    steps->setObjectName(QStringLiteral("clipSteps"));
    steps->setAttribute(Qt::WA_StyledBackground, true);
    steps->setStyleSheet(QStringLiteral("QFrame#clipSteps { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(Pal::card().name(), Pal::border().name()));
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(14, 12, 14, 12);
    stepColumn->setSpacing(10);
    stepColumn->addWidget(stepRow(1, trPair(QStringLiteral("在浏览器地址栏打开 chrome://extensions，开启右上角「开发者模式」"),
                                            QStringLiteral("Open chrome://extensions in your browser and enable "
                                                           "\"Developer mode\" at top right"))));
    stepColumn->addWidget(stepRow(2, trPair(QStringLiteral("点下方按钮打开插件文件夹，把选中的 Tessaline-Clipper 直接拖进浏览器窗口"),
                                            QStringLiteral("Click below to open the extension folder, then drag "
                                                           "Tessaline-Clipper into the browser window"))));
    stepColumn->addWidget(stepRow(3, trPair(QStringLiteral("点工具栏插件图标 →「一键连接 Tessaline」，在本软件弹窗里点「允许」即可"),
                                            QStringLiteral("Click the toolbar extension icon → \"Connect to "
                                                           "Tessaline\", then click \"Allow\" here"))));
    column->addWidget(steps);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    // Caption and enabled state both follow m_preparing, so whoever changes that flag has to call
    // render() for the button to show it.
    QPushButton *folder = panelButton(
        PanelButtonKind::Primary,
        m_preparing ? trPair(QStringLiteral("正在准备插件…"), QStringLiteral("Preparing extension…"))
                    : trPair(QStringLiteral("在文件管理器中打开插件文件夹"), QStringLiteral("Open Extension Folder in File Manager")));
    folder->setObjectName(QStringLiteral("clipOpenFolder"));
    folder->setIcon(LineGlyph::icon(LineGlyphKind::Folder, Qt::white, 15));
    folder->setEnabled(!m_preparing);
    connect(folder, &QPushButton::clicked, this, [this] { openExtensionFolder(); });
    QPushButton *address = panelButton(
        PanelButtonKind::Outline,
        m_addressCopied ? trPair(QStringLiteral("已复制地址"), QStringLiteral("URL Copied"))
                        : trPair(QStringLiteral("复制扩展页地址"), QStringLiteral("Copy Extensions URL")),
        m_addressCopied ? Pal::accentText() : QColor());
    address->setObjectName(QStringLiteral("clipCopyAddress"));
    connect(address, &QPushButton::clicked, this, [this] { copyExtensionsAddress(); });
    // Stretch factors share the row 3 to 2: with 410 pixels and the gap of 10, about 240 go to the
    // folder button and 160 to the address button, as long as their captions fit.
    buttons->addWidget(folder, 3);
    buttons->addWidget(address, 2);
    column->addLayout(buttons);

    // Success and failure texts use this same line; without a value the label is left out and
    // takes no space.
    if (m_status)
        column->addWidget(_label(*m_status, Pal::accentText(), 12.5, QStringLiteral("clipStatus")));

    QPushButton *toggle = panelButton(
        PanelButtonKind::Text, trPair(QStringLiteral("手动令牌（高级 / 兜底）"), QStringLiteral("Manual Token (Advanced / Fallback)")),
        Pal::meta());
    toggle->setObjectName(QStringLiteral("clipManualToggle"));
    toggle->setIcon(
        LineGlyph::icon(m_manualOpen ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight, Pal::meta(), 14));
    // The lambda reads m_manualOpen at the click, not when the button is built, so it flips the
    // current state.
    connect(toggle, &QPushButton::clicked, this, [this] { setManualOpen(!m_manualOpen); });
    column->addWidget(toggle, 0, Qt::AlignLeft);

    // An empty m_token means that no token has been loaded. The section then shows the loading
    // text and both of its buttons are disabled.
    if (m_manualOpen) {
        QLabel *token = _label(m_token.isEmpty() ? trPair(QStringLiteral("读取中…"), QStringLiteral("Loading…")) : m_token,
                               Pal::text(), 12.5, QStringLiteral("clipToken"));
        token->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // setStyleSheet() replaces the whole sheet, so the new rules are appended to the existing
        // one to keep what panelLabel() may have set.
        token->setStyleSheet(token->styleSheet() +
                             QStringLiteral(" background: %1; border-radius: 7px; padding: 8px 10px;").arg(Pal::inputBg().name()));
        column->addWidget(token);
        auto *tokenButtons = new QHBoxLayout();
        tokenButtons->setSpacing(10);
        QPushButton *copy =
            panelButton(PanelButtonKind::Outline,
                        m_tokenCopied ? L10n::copied() : trPair(QStringLiteral("复制令牌"), QStringLiteral("Copy Token")),
                        m_tokenCopied ? Pal::accentText() : QColor());
        copy->setObjectName(QStringLiteral("clipCopyToken"));
        copy->setEnabled(!m_token.isEmpty());
        connect(copy, &QPushButton::clicked, this, [this] { copyToken(); });
        QPushButton *rotateButton =
            panelButton(PanelButtonKind::Outline, trPair(QStringLiteral("换新令牌"), QStringLiteral("Rotate Token")));
        rotateButton->setObjectName(QStringLiteral("clipRotateToken"));
        rotateButton->setEnabled(!m_token.isEmpty());
        connect(rotateButton, &QPushButton::clicked, this, [this] { rotate(); });
        tokenButtons->addWidget(copy);
        tokenButtons->addWidget(rotateButton);
        tokenButtons->addStretch(1);
        column->addLayout(tokenButtons);
    }
    finishPanelBody(m_column, m_body);
    // Emitted once the new body is complete, so that a receiver can look up the fresh widgets.
    Q_EMIT redrawn();
}

// Builds one numbered row without a parent; the layout that receives it takes it into the widget
// tree.
QWidget *ClipSettingsPanel::stepRow(int number, const QString &text)
{
    auto *rowWidget = new QWidget();
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel *badge = new QLabel(QString::number(number));
    badge->setObjectName(QStringLiteral("clipStepNumber"));
    badge->setAlignment(Qt::AlignCenter);
    // A side of 20 with the radius of 10 set below makes the badge a circle. Top alignment keeps
    // it beside the first line when the text wraps.
    badge->setFixedSize(20, 20);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; font-size: 11px; font-weight: 600;")
                             .arg(Pal::accentText().name(), Pal::accentTint().name()));
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addWidget(_label(text, Pal::text(), 12.5, QStringLiteral("clipStepText")), 1);
    return rowWidget;
}

QCoro::Task<> ClipSettingsPanel::loadToken()
{
    ScreenGuard screen(this);
    try {
        // The panel can be destroyed during this wait, so what follows goes through screen.get()
        // and not through this. The exception is caught here because the constructor drops the
        // task and nobody else would see it.
        const QString token = co_await ClipToken::ensure(m_parts.root);
        if (ClipSettingsPanel *self = screen.get()) {
            self->m_token = token;
            self->render();
        }
    } catch (const std::exception &error) {
        // The manual section keeps saying "Loading…" with its buttons off.
        qCWarning(lcUi) << "the clip token could not be read:" << error.what();
    }
}

QCoro::Task<> ClipSettingsPanel::openExtensionFolder()
{
    // Guards direct callers as well; the button is merely disabled while m_preparing is set.
    if (m_preparing)
        co_return;
    ScreenGuard screen(this);
    m_preparing = true;
    m_status.reset();
    render();
    const QString folder = extensionFolder();
    // The error is kept as a value so that success and failure share the tail below, which resets
    // m_preparing in both cases.
    std::optional<QString> failure;
    try {
        QFile archive(m_parts.archivePath);
        // The archive is opened before unpack() runs, so when it cannot be read, the folder from
        // an earlier run stays as it was. The message reads as the system's error, a colon and the
        // path.
        if (!archive.open(QIODevice::ReadOnly))
            throw AppError(archive.errorString() + QStringLiteral(": ") + m_parts.archivePath);
        ExtensionUnpacker::unpack(archive.readAll(), folder);
        // Runs after unpacking has succeeded, so a folder that failed to unpack is not shown. An
        // exception from the callback is reported like one from unpack().
        m_parts.reveal(folder);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "unpacking the browser extension failed:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    ClipSettingsPanel *self = screen.get();
    if (!self)
        co_return;
    self->m_status = failure ? trPair(QStringLiteral("提取插件失败："), QStringLiteral("Failed to extract extension: ")) + *failure
                             : trPair(QStringLiteral("已在文件管理器选中 Tessaline-Clipper 文件夹，直接拖进浏览器即可"),
                                      QStringLiteral("Tessaline-Clipper folder revealed in file manager — drag it into "
                                                     "your browser"));
    // Cleared before render(), otherwise the button would be drawn disabled again and stay so
    // until the next redraw.
    self->m_preparing = false;
    self->render();
}

// Raises one of the "copied" flags and lowers it after copiedMs, that is 2000 ms. Taking a pointer
// to member lets both copy buttons share the code.
void ClipSettingsPanel::flashFlag(bool ClipSettingsPanel::*flag)
{
    this->*flag = true;
    render();
    // Timers that have run out are dropped here, on the next click, and not in their own callback,
    // which would destroy the timer while it is still running. Without this the vector would grow
    // by one per click.
    std::erase_if(m_timers, [](const std::unique_ptr<OneShotTimer> &timer) { return !timer->isActive(); });
    std::unique_ptr<OneShotTimer> timer = Clock::instance().createTimer();
    // The timers belong to the page: they never fire after it is gone.
    timer->start(copiedMs, [this, flag] {
        this->*flag = false;
        render();
    });
    m_timers.push_back(std::move(timer));
}

void ClipSettingsPanel::copyExtensionsAddress()
{
    QGuiApplication::clipboard()->setText(kExtensionsAddress);
    flashFlag(&ClipSettingsPanel::m_addressCopied);
}

void ClipSettingsPanel::copyToken()
{
    // Keeps a direct call from overwriting the clipboard with nothing while the token is still
    // loading.
    if (m_token.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_token);
    flashFlag(&ClipSettingsPanel::m_tokenCopied);
}

QCoro::Task<> ClipSettingsPanel::rotate()
{
    ScreenGuard screen(this);
    ConfirmDialogSpec spec;
    spec.title = trPair(QStringLiteral("换新剪藏令牌？"), QStringLiteral("Rotate Clipper Token?"));
    spec.body = trPair(QStringLiteral("旧令牌会立刻失效，浏览器扩展里需要重新点一次「一键连接」。"),
                       QStringLiteral("The old token will stop working immediately. Click \"Connect to Tessaline\" "
                                      "again in the browser extension."));
    spec.cancelText = trPair(QStringLiteral("取消"), QStringLiteral("Cancel"));
    spec.actionText = trPair(QStringLiteral("换新"), QStringLiteral("Rotate"));
    const bool confirmed = co_await showConfirmDialog(this, std::move(spec));
    ClipSettingsPanel *self = screen.get();
    // A page that went away during the question counts like a cancelled one: the token stays as it
    // is.
    if (!self || !confirmed)
        co_return;
    // The copy lives in the coroutine's frame and so stays valid even if the panel is destroyed
    // while the rotation runs.
    const QString root = self->m_parts.root;
    try {
        const QString token = co_await ClipToken::rotate(root);
        if (ClipSettingsPanel *shown = screen.get()) {
            shown->m_token = token;
            // The clipboard may still hold the old token, so the "copied" caption must not stand
            // beside the new one.
            shown->m_tokenCopied = false;
            shown->render();
        }
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "rotating the clip token failed:" << error.what();
        if (ClipSettingsPanel *shown = screen.get()) {
            // m_token is left alone on failure, so the page goes on showing the previous token
            // with the cause above it.
            shown->m_status = QString::fromUtf8(error.what());
            shown->render();
        }
    }
}

void ClipSettingsPanel::setManualOpen(bool open)
{
    m_manualOpen = open;
    render();
}
