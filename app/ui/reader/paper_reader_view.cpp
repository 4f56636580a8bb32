/*
 * Turns a paper's markdown and stored annotations into an HTML page on disk and shows it in a
 * platform view reached over a method channel. Messages from the page enter at onPageMessage,
 * which changes the store, calls the host's callbacks or asks the AI; answers go back as scripts
 * through _evalJs. m_annotations mirrors the store and is read again after changes, and
 * _refreshChrome carries it to the sidebar, the sheet and the entry chip. The coroutines can
 * outlive the view, so they hold a QPointer to it and test that before using members after a wait.
 */
#include "app/ui/reader/paper_reader_view.h"

#include "app/ui/reader/paper_reader_controller.h"

#include "app/ai/ai_client.h"
#include "app/ai/ai_config.h"
#include "app/common/app_error.h"
#include "app/common/library_folder.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/notes/annotation_store.h"
#include "app/data/store/notes_db.h"
#include "app/reader/paper_page_builder.h"
#include "app/reader/paper_page_folder.h"
#include "app/sync/sync_service.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/theme/pal.h"
#include "app/ui/reader/paper_annotations_panel.h"
#include "app/ui/reader/paper_image_lightbox.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/theme/ui_text.h"
#include "app/voice/voice_service.h"
#include "channel/platform_view_registry.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using PaperReaderRules::AnnFilter;

namespace {

// Shared by all readers and not owned. While it is null, pages are still written but no host view
// is created.
PlatformViewRegistry *g_registry = nullptr;

QString noAiKeyText()
{
    return trPair(u"未配置 AI Key，可在左侧「AI 设置」中填写"_s, u"AI Key not configured. Set it in AI Settings on the left."_s);
}

QString failureText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// The comment is left out of the comparison, so the same word explained in other words still
// counts as present. The same quote with another prefix is another place in the text and counts as
// new.
bool alreadyGlossed(const QList<NoteAnnotation> &list, const QString &color, const QString &quote, const QString &prefix)
{
    return std::any_of(list.begin(), list.end(), [&](const NoteAnnotation &a) {
        return a.color == color && a.quote == quote && a.prefix == prefix;
    });
}

// Writes the drafts one after another, then reads the whole list: stored is for the page, all for
// the panels. The uuid and the drafts are taken by value so that they live in the coroutine across
// its waits. An exception from the store leaves without a result and ends the loop.
QCoro::Task<StoredAnnotations> storeDrafts(NotesDb &db, QString noteUuid, QList<AnnotationDraft> drafts)
{
    StoredAnnotations result;
    for (const AnnotationDraft &draft : std::as_const(drafts))
        result.stored << co_await AnnotationStore::upsertAnnotation(db, draft);
    result.all = co_await AnnotationStore::listAnnotations(db, noteUuid);
    co_return result;
}

QWidget *floatingPill(QWidget *parent)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(u"pill"_s);
    // The #pill selector keeps the border and background off the label and button inside.
    pill->setStyleSheet(u"#pill{background:%1;border:1px solid %2;border-radius:16px}"_s.arg(Pal::popupBg().name(),
                                                                                            Pal::border().name()));
    pill->hide();
    return pill;
}

} // namespace

// Builds the widgets first and calls rebuild last, because rebuild styles and lays out nearly all
// of them. The ring fills the stack until _prepareAndWrite has a page.
PaperReaderView::PaperReaderView(QString noteUuid, const QString &markdown, ExcerptCallback onExcerpt,
                                 SpeakCallback onSpeak, PaperReaderController *controller, bool showSidebar,
                                 QWidget *parent)
    : QWidget(parent)
    , m_noteUuid(std::move(noteUuid))
    , m_markdown(markdown)
    , m_onExcerpt(std::move(onExcerpt))
    , m_onSpeak(std::move(onSpeak))
    , m_controller(controller)
    , m_showSidebar(showSidebar)
    , m_ai(std::make_unique<AiClient>())
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The layout of m_stack holds the ring and later the host view. The chip, the pill and the
    // copied label are children outside that layout, placed by hand in _layoutOverlays.
    m_stack = new QWidget(this);
    auto *stackLayout = new QVBoxLayout(m_stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(20, m_stack);
    stackLayout->addWidget(m_ring, 1, Qt::AlignCenter);
    row->addWidget(m_stack, 1);
    m_separator = new QFrame(this);
    m_separator->setFixedWidth(1);
    row->addWidget(m_separator);
    m_sidebar = _makePanel(false);
    m_sidebar->setFixedWidth(kSidebarWidth);
    row->addWidget(m_sidebar);

    m_entryChip = new QPushButton(m_stack);
    m_entryChip->setCursor(Qt::PointingHandCursor);
    // The chip only opens: it is hidden while the sidebar shows, so it needs no toggle as in
    // openAnnotationsEntry.
    connect(m_entryChip, &QPushButton::clicked, this, [this] {
        if (_isNarrow())
            _openMobileAnnotationsSheet();
        else {
            m_sidebarOpen = true;
            _refreshChrome();
        }
    });

    m_pill = floatingPill(m_stack);
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(14, 6, 8, 6);
    m_pillText = new QLabel(m_pill);
    pillRow->addWidget(m_pillText);
    auto *stop = new QPushButton(trPair(u"停止"_s, u"Stop"_s), m_pill);
    stop->setFlat(true);
    stop->setCursor(Qt::PointingHandCursor);
    connect(stop, &QPushButton::clicked, this, [] { VoiceService::instance().stop(); });
    pillRow->addWidget(stop);

    m_copied = new QLabel(m_stack);
    m_copied->setAlignment(Qt::AlignCenter);
    m_copied->hide();

    connect(&VoiceService::instance().progress(), &ValueNotifierBase::changed, this,
            &PaperReaderView::_onSpeechProgress);
    connect(&SyncService::instance().revision, &ValueNotifierBase::changed, this,
            [this] { _onSyncRevision(); });
    // The hook captures this without a guard, so the destructor has to remove it.
    if (m_controller)
        m_controller->installOpenAnnotations(this, [this] { openAnnotationsEntry(); });
    rebuild();
}

// Takes back what others hold of this view. The controller drops the hook only if this view is
// still its owner, so a reader that installed its own hook in the meantime keeps it.
PaperReaderView::~PaperReaderView()
{
    if (m_controller)
        m_controller->removeOpenAnnotations(this);
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

// Has to be called before a reader writes its page, since _embedHostView looks at the registry
// only then.
void PaperReaderView::setViewRegistry(PlatformViewRegistry *registry)
{
    g_registry = registry;
}

// Applies the current palette. The widgets are restyled each time, but the page is written again
// only when light and dark have changed places or there is no page yet, because its theme is part
// of the HTML.
void PaperReaderView::rebuild()
{
    m_separator->setStyleSheet(u"background:%1"_s.arg(Pal::rule().name()));
    m_entryChip->setStyleSheet(u"QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:14px;"
                               u"padding:5px 12px}"_s.arg(Pal::popupBg().name(), Pal::text().name(), Pal::border().name()));
    styleText(m_pillText, Pal::text(), 12);
    m_copied->setStyleSheet(u"background:%1;color:%2;border-radius:14px;padding:6px 16px"_s.arg(
        Pal::popupBg().name(), Pal::text().name()));
    _refreshChrome();
    const bool dark = !Pal::isLight();
    // The task isn't awaited: a QCoro task starts at once and goes on after its handle is dropped.
    if (!m_writtenDark || *m_writtenDark != dark || m_pagePath.isEmpty())
        _prepareAndWrite(dark);
}

// Measures the window, not this widget, so a reader in a small part of a wide window still counts
// as wide.
bool PaperReaderView::_isNarrow() const
{
    return window()->width() < kNarrowWidth;
}

// Makes the panel for the sidebar or the sheet. Both share filter, deletion and speech; they
// differ in closing, where the sidebar is hidden and kept but the sheet is deleted, and in a tap,
// which also closes the sheet so that it no longer covers the page.
PaperAnnotationsPanel *PaperReaderView::_makePanel(bool sheet)
{
    PaperAnnotationsPanel::Actions actions;
    actions.onSpeak = [this](const QString &text) {
        if (m_onSpeak)
            m_onSpeak(text);
    };
    if (!sheet) {
        actions.onClose = [this] {
            m_sidebarOpen = false;
            _refreshChrome();
        };
        actions.onFilterChanged = [this](AnnFilter filter) { setFilter(filter); };
        actions.onTapItem = [this](const QString &uuid) { focusInWebView(uuid); };
        actions.onDeleteItem = [this](const QString &uuid) { deleteFromSidebar(uuid); };
    } else {
        actions.onClose = [this] {
            // The panel making this call lives inside the sheet, so the deletion must wait for the
            // event loop.
            if (m_sheet)
                m_sheet->deleteLater();
        };
        actions.onFilterChanged = [this](AnnFilter filter) { setFilter(filter); };
        actions.onTapItem = [this](const QString &uuid) {
            if (m_sheet)
                m_sheet->deleteLater();
            focusInWebView(uuid);
        };
        actions.onDeleteItem = [this](const QString &uuid) { deleteFromSidebar(uuid); };
    }
    auto *panel = new PaperAnnotationsPanel(std::move(actions), this);
    panel->setAnnotations(m_annotations, m_filter);
    return panel;
}

// There is one filter for both panels, so the sheet opens with the one chosen in the sidebar and
// the other way round.
void PaperReaderView::setFilter(AnnFilter filter)
{
    m_filter = filter;
    _refreshChrome();
}

// Derives what is visible from the state, so code that changes the state sets its fields and calls
// this instead of showing or hiding widgets itself.
void PaperReaderView::_refreshChrome()
{
    // m_sidebarOpen keeps the user's choice while the window is narrow, so an open sidebar comes
    // back when it is widened.
    const bool inline_ = m_showSidebar && m_sidebarOpen && !_isNarrow();
    m_sidebar->setVisible(inline_);
    m_separator->setVisible(inline_);
    m_sidebar->setAnnotations(m_annotations, m_filter);
    if (m_sheet && m_sheetPanel)
        m_sheetPanel->setAnnotations(m_annotations, m_filter);
    // Both conditions are met only once _prepareAndWrite has succeeded; until then the ring shows
    // and the chip stays hidden.
    const bool ready = !m_loading && !m_pagePath.isEmpty();
    m_ring->setVisible(!ready);
    m_entryChip->setVisible(ready && m_showSidebar && !inline_);
    QString chip = trPair(u"❝ 批注"_s, u"❝ Notes"_s);
    // Counts the whole list, whatever the filter: three annotations give "❝ Notes (3)", none gives
    // no brackets.
    if (!m_annotations.isEmpty())
        chip += u" ("_s + QString::number(m_annotations.size()) + u')';
    m_entryChip->setText(chip);
    m_entryChip->adjustSize();
    _layoutOverlays();
}

// Must run after a change of size or text, as no layout moves these widgets. In an 800 x 600 stack
// bottom() is 599, so a pill 32 high starts at 551, while the copied label ends at 535 and stays
// clear of it.
void PaperReaderView::_layoutOverlays()
{
    const QRect area = m_stack->rect();
    m_entryChip->move(area.right() - 16 - m_entryChip->width(), area.bottom() - 16 - m_entryChip->height());
    m_pill->adjustSize();
    m_pill->move((area.width() - m_pill->width()) / 2, area.bottom() - 16 - m_pill->height());
    m_copied->adjustSize();
    m_copied->move((area.width() - m_copied->width()) / 2, area.bottom() - 64 - m_copied->height());
    // The host view is added to the same parent after them and would otherwise lie on top.
    m_entryChip->raise();
    m_pill->raise();
    m_copied->raise();
    _placeSheet();
}

void PaperReaderView::_placeSheet()
{
    if (!m_sheet || !m_sheetPanel)
        return;
    // The sheet belongs to the window, so it is measured against that and not against the reader.
    const QRect window = m_sheet->parentWidget()->rect();
    // Its share of the window whatever the cards ask: a long list scrolls
    // inside the sheet.
    m_sheetPanel->setFixedHeight(qRound(window.height() * kSheetShare));
    m_sheet->setGeometry(window);
}

void PaperReaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can cross the narrow limit, so visibility is worked out again along with the
    // positions.
    _refreshChrome();
}

// Copies the KaTeX files into the page's folder unless katex.min.js is already there, and returns
// whether they are in place. The loop stops at the first failure, so the marker file isn't reached
// after a failed one.
bool PaperReaderView::_ensureKatexAssets(const QString &folder)
{
    // One attempt per folder and run: a failed copy is tried again only by
    // the next start.
    static QHash<QString, bool> attempted;
    if (const auto it = attempted.constFind(folder); it != attempted.constEnd())
        return *it;
    const QDir target(QDir(folder).filePath(u"katex"_s));
    bool ok = QFile::exists(target.filePath(u"katex.min.js"_s));
    if (!ok) {
        const QDir source(appAssetPath(u"katex"_s));
        QStringList files;
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << source.relativeFilePath(it.next());
        files.sort();
        // katex.min.js goes last: its presence marks a finished copy.
        files.removeAll(u"katex.min.js"_s);
        files << u"katex.min.js"_s;
        // Without the marker file in the source nothing is copied at all.
        ok = source.exists(u"katex.min.js"_s);
        for (const QString &name : std::as_const(files)) {
            if (!ok)
                break;
            const QString to = target.filePath(name);
            ok = QDir().mkpath(QFileInfo(to).path());
            // QFile::copy refuses to overwrite, so a file left by an unfinished copy has to go
            // first.
            QFile::remove(to);
            ok = ok && QFile::copy(source.filePath(name), to);
        }
    }
    attempted.insert(folder, ok);
    return ok;
}

// Writes the page and, once the file is complete, updates the state and loads it into the host
// view. It does nothing when note, text and theme match those last written and a page exists. A
// closed database, a folder that can't be made, a failed read or a failed write ends it early,
// with the shown list and page path unchanged.
QCoro::Task<> PaperReaderView::_prepareAndWrite(bool dark)
{
    if (m_writtenNoteUuid == m_noteUuid && m_writtenMarkdown == m_markdown && m_writtenDark == dark
        && !m_pagePath.isEmpty())
        co_return;
    m_writtenNoteUuid = m_noteUuid;
    m_writtenMarkdown = m_markdown;
    m_writtenDark = dark;
    NotesDb &db = NotesDb::instance();
    if (!db.isOpen())
        co_return;
    // The page is served from a folder of its own: what the page can read
    // is the page, KaTeX and this paper's pictures, never the library.
    const QString folder = PaperPageFolder::path(db.root());
    // Copies for use after the wait: until self is tested below, the view may be gone and its
    // members must not be touched.
    const QString noteUuid = m_noteUuid;
    const QString markdown = m_markdown;
    if (!QDir().mkpath(folder))
        co_return;
    // The result isn't used: the page is written even if KaTeX couldn't be copied.
    _ensureKatexAssets(folder);
    PaperPageFolder::syncPictures(folder, QDir(db.root()).filePath(u"images"_s), paperPictureNames(markdown));
    QPointer<PaperReaderView> self(this);
    QList<NoteAnnotation> list;
    try {
        list = co_await AnnotationStore::listAnnotations(db, noteUuid);
    } catch (const std::exception &) {
        co_return;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(kPageFileName));
    // QSaveFile writes to a temporary file and replaces the page at commit, so a failed write
    // leaves the previous page whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buildPaperHtml(markdown, list, dark).toUtf8()) < 0
        || !file.commit())
        co_return;
    if (!self)
        co_return;
    // The order matters: _embedHostView passes on the path and folder, _refreshChrome needs the
    // path and m_loading to show the page as ready, and _pushToNative needs the channel that
    // _embedHostView creates.
    m_annotations = list;
    _reportAnnotationCount();
    m_baseDir = folder;
    m_pagePath = path;
    m_loading = false;
    _embedHostView();
    _refreshChrome();
    _pushToNative();
    Q_EMIT pageWritten();
}

// Creates the host view once, on the first page written; later pages reuse it and arrive through
// _pushToNative. With no registry or no widget it leaves m_channel unset, and scripts are then
// only signalled.
void PaperReaderView::_embedHostView()
{
    if (m_hostView || !g_registry)
        return;
    PlatformView view = g_registry->createView(u"tessaline/paper_reader"_s,
                                               {{u"htmlPath"_s, m_pagePath}, {u"baseDir"_s, m_baseDir}});
    if (!view.widget)
        return;
    m_hostView = view.widget;
    m_hostView->setParent(m_stack);
    // The cast holds because the constructor gives m_stack a QVBoxLayout. Index 0 puts the view
    // before the ring.
    static_cast<QVBoxLayout *>(m_stack->layout())->insertWidget(0, m_hostView, 1);
    m_channel = view.channel;
    QPointer<PaperReaderView> self(this);
    m_channel->setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
        if (call.method != u"onEvent"_s || !self) {
            result.notImplemented();
            return;
        }
        // Answered before the message is handled, so the caller doesn't wait for the database or
        // the AI; results reach the page as scripts instead.
        result.success();
        self->onPageMessage(call.arguments);
    });
}

// The file name is the same for each write, so the host is told to load it again when only the
// content has changed.
void PaperReaderView::_pushToNative()
{
    if (!m_channel || m_pagePath.isEmpty() || m_baseDir.isEmpty())
        return;
    m_channel->invokeMethod(u"loadFile"_s, QVariantMap{{u"htmlPath"_s, m_pagePath}, {u"baseDir"_s, m_baseDir}},
                            [](const MethodReply &) {});
}

void PaperReaderView::_evalJs(const QString &script)
{
    // Emitted even without a channel, so a listener sees each script whether or not a page is
    // there to run it.
    Q_EMIT scriptSent(script);
    if (m_channel)
        m_channel->invokeMethod(u"evalJs"_s, QVariantMap{{u"script"_s, script}}, [](const MethodReply &) {});
}

void PaperReaderView::_showJsError(const QString &message)
{
    _evalJs(PaperPageCalls::showError(message));
}

// Updates the list, the controller's count and the panels, but not the page: a caller whose change
// the page doesn't know yet sends a script as well.
void PaperReaderView::_setAnnotations(const QList<NoteAnnotation> &list)
{
    m_annotations = list;
    _reportAnnotationCount();
    _refreshChrome();
}

void PaperReaderView::_reportAnnotationCount()
{
    if (m_controller)
        m_controller->setAnnotationCount(int(m_annotations.size()));
}

// Handles one message from the page. An unreadable body is ignored, as is an upsert without a
// quote or a delete without a uuid; these return without pageMessageHandled. AI requests are
// awaited, so for them the signal comes after the answer has been dealt with.
QCoro::Task<> PaperReaderView::onPageMessage(QVariant body)
{
    const std::optional<PaperReaderRules::PageMessage> message = PaperReaderRules::readPageMessage(body);
    if (!message)
        co_return;
    QPointer<PaperReaderView> self(this);
    NotesDb &db = NotesDb::instance();
    const QString noteUuid = m_noteUuid;
    const QString type = message->type;
    try {
        if (type == u"upsert"_s || type == u"delete"_s) {
            if (type == u"upsert"_s) {
                const QString quote = message->text(u"quote"_s);
                if (quote.isEmpty())
                    co_return;
                // The fields are filled by position: the comment stands between prefix and color,
                // and suffix follows color. Most are strings, so a swapped pair would still
                // compile.
                AnnotationDraft draft{noteUuid,
                                      quote,
                                      message->text(u"prefix"_s),
                                      message->text(u"comment"_s),
                                      message->text(u"color"_s, NoteAnnotation::defaultColor()),
                                      message->text(u"suffix"_s),
                                      message->text(u"uuid"_s)};
                co_await AnnotationStore::upsertAnnotation(db, std::move(draft));
            } else {
                const QString uuid = message->text(u"uuid"_s);
                if (uuid.isEmpty())
                    co_return;
                co_await AnnotationStore::deleteAnnotation(db, uuid);
            }
            // The full list is read back rather than patched, so the panels show what the store
            // holds. No script follows, since the change came from the page.
            const QList<NoteAnnotation> list = co_await AnnotationStore::listAnnotations(db, noteUuid);
            if (self)
                self->_setAnnotations(list);
        } else if (type == u"copy"_s) {
            const QString text = message->text(u"text"_s);
            if (!text.isEmpty()) {
                QGuiApplication::clipboard()->setText(text);
                _showCopied();
            }
        } else if (type == u"excerpt"_s) {
            const QString quote = message->text(u"quote"_s);
            if (!quote.isEmpty() && m_onExcerpt)
                m_onExcerpt(quote, message->text(u"comment"_s));
        } else if (type == u"speak"_s) {
            const QString text = trimText(message->text(u"text"_s));
            if (!text.isEmpty() && m_onSpeak)
                m_onSpeak(text);
        } else if (type == u"translate"_s) {
            co_await _handleTranslate(message->text(u"quote"_s), message->text(u"context"_s));
        } else if (type == u"smartLang"_s) {
            co_await _handleSmartLang(message->text(u"paragraph"_s));
        } else if (type == u"smartPoints"_s) {
            co_await _handleSmartPoints(message->text(u"paragraph"_s));
        } else if (type == u"openImage"_s) {
            _openImageLightbox(message->text(u"src"_s), message->text(u"caption"_s));
        }
    } catch (const std::exception &) {
        // A failed store leaves the page with its own state.
    }
    if (self)
        Q_EMIT self->pageMessageHandled(type);
}

void PaperReaderView::_showCopied()
{
    m_copied->setText(L10n::copied());
    m_copied->show();
    // Runs after the text is set because it sizes and centres the label by it.
    _layoutOverlays();
    Q_EMIT copiedShown();
    // With the label as its context, the timer is dropped if the label is destroyed first.
    QTimer::singleShot(1200, m_copied, &QWidget::hide);
}

// Returns a usable configuration, if need be after asking for it in the settings dialog.
// Cancelling, or saving settings that are still incomplete, gives nullopt.
QCoro::Task<std::optional<AiConfig>> PaperReaderView::_ensureAiConfig()
{
    QPointer<PaperReaderView> self(this);
    AiConfig config = co_await AiConfig::load();
    if (config.isConfigured())
        co_return config;
    if (!self)
        co_return std::nullopt;
    const std::optional<bool> saved = co_await showAiSettingsDialog(this);
    if (saved && *saved) {
        // Loaded again because the first copy was read before the dialog saved. No member is used
        // from here on, so the view isn't tested again.
        config = co_await AiConfig::load();
        if (config.isConfigured())
            co_return config;
    }
    co_return std::nullopt;
}

// As _ensureAiConfig, but tells the page when there is no key. It also returns nullopt when the
// view is gone, so a caller that gets a configuration may go straight on to use its members.
QCoro::Task<std::optional<AiConfig>> PaperReaderView::_aiConfigOrError()
{
    QPointer<PaperReaderView> self(this);
    std::optional<AiConfig> config = co_await _ensureAiConfig();
    if (self && !config)
        _showJsError(noAiKeyText());
    co_return self ? config : std::nullopt;
}

// Ends an AI request in one of three ways: the error, the nothingStored text when no annotation
// was added, or a script that marks the new ones on the page.
void PaperReaderView::_showStored(const std::optional<QString> &failure, const StoredAnnotations &result,
                                  const QString &nothingStored, bool animate)
{
    // After a failure result.all is empty, and passing it on would clear the panels.
    if (!failure)
        _setAnnotations(result.all);
    if (failure)
        _showJsError(*failure);
    else if (result.stored.isEmpty())
        _showJsError(nothingStored);
    else
        _evalJs(PaperPageCalls::applyAnnotations(result.stored, animate));
}

// The translation is only shown in the page and not stored. An error is kept in failure and sent
// after the try block, once the view is known to exist.
QCoro::Task<> PaperReaderView::_handleTranslate(QString quote, QString context)
{
    if (trimText(quote).isEmpty())
        co_return;
    QPointer<PaperReaderView> self(this);
    const std::optional<AiConfig> config = co_await _aiConfigOrError();
    if (!config)
        co_return;
    std::optional<QString> failure;
    TranslationResult result;
    try {
        result = co_await m_ai->translateInContext(*config, context, quote);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    _evalJs(failure ? PaperPageCalls::showError(*failure)
                    : PaperPageCalls::showTranslation(result.translation, result.note));
}

// Asks the AI for words and phrases, places them in the paragraph, drops those already glossed and
// stores the rest. If nothing remains, storeDrafts only reads the list and _showStored says that
// nothing was found.
QCoro::Task<> PaperReaderView::_handleSmartLang(QString paragraph)
{
    if (trimText(paragraph).isEmpty())
        co_return;
    QPointer<PaperReaderView> self(this);
    const std::optional<AiConfig> config = co_await _aiConfigOrError();
    if (!config)
        co_return;
    const QString noteUuid = m_noteUuid;
    // The list as the view had it: items stored by this same request are not
    // in it, so two of them with the same quote and prefix are both kept.
    const QList<NoteAnnotation> known = m_annotations;
    StoredAnnotations result;
    std::optional<QString> failure;
    try {
        const LanguageNotesResult notes = co_await m_ai->extractLanguageNotes(*config, paragraph);
        QList<AnnotationDraft> drafts;
        for (const VocabNoteItem &item : notes.vocab)
            drafts << AnnotationDraft{noteUuid, item.word, {}, item.meaning, u"vocab"_s};
        for (const PhraseNoteItem &item : notes.phrases) {
            // The kind goes in front and a pattern, if there is one, on a line of its own: kind
            // "idiom", meaning "begin" and pattern "kick off + noun" give "[idiom] begin", then
            // "用法：kick off + noun".
            QString comment = u'[' + item.kind + u"] "_s + item.meaning;
            if (!trimText(item.pattern).isEmpty())
                comment += u"\n用法："_s + item.pattern;
            drafts << AnnotationDraft{noteUuid, item.text, {}, comment, u"phrase"_s};
        }
        QList<AnnotationDraft> fresh;
        // Placing comes before the comparison: the drafts are made with an empty prefix, and the
        // one compared is that of the draft placedInParagraph returns.
        for (const AnnotationDraft &draft : PaperReaderRules::placedInParagraph(paragraph, drafts)) {
            if (!alreadyGlossed(known, draft.color, draft.quote, draft.prefix))
                fresh << draft;
        }
        result = co_await storeDrafts(NotesDb::instance(), noteUuid, fresh);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (self)
        _showStored(failure, result,
                    trPair(u"本段未识别出需要额外标注的生词或搭配"_s,
                           u"No notable vocabulary or phrases found in this paragraph."_s),
                    false);
}

// Stores each key point that can be placed in the paragraph as a violet annotation with the
// summary as its comment. Unlike language notes, they are applied to the page with animate set.
QCoro::Task<> PaperReaderView::_handleSmartPoints(QString paragraph)
{
    if (trimText(paragraph).isEmpty())
        co_return;
    QPointer<PaperReaderView> self(this);
    const std::optional<AiConfig> config = co_await _aiConfigOrError();
    if (!config)
        co_return;
    const QString noteUuid = m_noteUuid;
    StoredAnnotations result;
    std::optional<QString> failure;
    try {
        const QList<KeyPointItem> points = co_await m_ai->extractKeyPoints(*config, paragraph);
        QList<AnnotationDraft> drafts;
        for (const KeyPointItem &item : points)
            drafts << AnnotationDraft{noteUuid, item.quote, {}, item.summary, u"violet"_s};
        result =
            co_await storeDrafts(NotesDb::instance(), noteUuid, PaperReaderRules::placedInParagraph(paragraph, drafts));
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (self)
        _showStored(
            failure, result,
            trPair(u"本段未提炼出可定位的核心要点"_s, u"No locatable key points extracted from this paragraph."_s),
            true);
}

void PaperReaderView::_onSpeechProgress()
{
    const std::optional<SpeechProgress> &progress = VoiceService::instance().progress().value();
    // The voice service is shared, so progress for another note counts here as no progress.
    const bool ours = progress && progress->noteUuid == m_noteUuid;
    m_pill->setVisible(ours);
    if (ours) {
        m_pillText->setText(progress->preparing
                                ? trPair(u"合成中…"_s, u"Synthesizing…"_s)
                                : trPair(u"朗读中 "_s, u"Reading "_s) + QString::number(progress->sentenceIndex + 1)
                                      + u'/' + QString::number(progress->sentenceCount));
        _layoutOverlays();
        // While speech is being prepared the pill shows but the page's highlight is left as it is.
        if (progress->preparing)
            return;
        m_reading = true;
        _evalJs(PaperPageCalls::setSpeechHighlight(progress->sentenceIndex, progress->sentenceCount > 1,
                                                   progress->sentenceText, progress->wordStart, progress->wordEnd));
        return;
    }
    // m_reading lets the clearing script go out once, when our speech ends or another note's takes
    // over, and not on each later change.
    if (m_reading) {
        m_reading = false;
        _evalJs(PaperPageCalls::clearSpeechHighlight());
    }
}

// Brings in annotations changed by a sync. Before the first page there is nothing to update, as
// _prepareAndWrite reads the list itself.
QCoro::Task<> PaperReaderView::_onSyncRevision()
{
    if (m_pagePath.isEmpty() || !m_writtenDark)
        co_return;
    const bool dark = *m_writtenDark;
    QPointer<PaperReaderView> self(this);
    QList<NoteAnnotation> list;
    try {
        list = co_await AnnotationStore::listAnnotations(NotesDb::instance(), m_noteUuid);
    } catch (const std::exception &) {
        co_return;
    }
    // An equal signature means the page already shows this list, so it isn't reloaded. self is
    // tested first because the second part reads a member.
    if (!self || PaperReaderRules::signature(list) == PaperReaderRules::signature(m_annotations))
        co_return;
    // Note, text and theme are unchanged here, so without the reset _prepareAndWrite would return
    // at once.
    m_writtenNoteUuid.reset();
    co_await _prepareAndWrite(dark);
}

void PaperReaderView::_openImageLightbox(const QString &src, const QString &caption)
{
    // The source is resolved against the page's folder; an empty result means there is no file to
    // open and the click is ignored.
    const QString file = PaperReaderRules::imageFile(m_baseDir, src);
    if (!file.isEmpty())
        PaperImageLightbox::open(this, file, caption);
}

// This is what the controller's hook runs. On a wide window it toggles the sidebar, on a narrow
// one it opens the sheet.
void PaperReaderView::openAnnotationsEntry()
{
    if (_isNarrow()) {
        _openMobileAnnotationsSheet();
        return;
    }
    m_sidebarOpen = !m_sidebarOpen;
    _refreshChrome();
}

void PaperReaderView::_openMobileAnnotationsSheet()
{
    // A second request while a sheet is open leaves that one in place.
    if (m_sheet)
        return;
    QWidget *host = window();
    auto *sheet = new QWidget(host);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *barrier = new QPushButton(sheet);
    barrier->setFlat(true);
    barrier->setStyleSheet(u"QPushButton{background:rgba(0,0,0,90);border:0}"_s);
    connect(barrier, &QPushButton::clicked, sheet, &QObject::deleteLater);
    // A button keeps its own height unless told: the dimmed part takes all
    // of the window above the sheet.
    barrier->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(barrier, 1);
    m_sheetPanel = _makePanel(true);
    // _makePanel gives the panel to the reader; moving it into the sheet makes it go when the
    // sheet is deleted.
    m_sheetPanel->setParent(sheet);
    m_sheetPanel->setStyleSheet(u"PaperAnnotationsPanel{border-top:1px solid %1;border-top-left-radius:18px;"
                                u"border-top-right-radius:18px}"_s.arg(Pal::border().name()));
    column->addWidget(m_sheetPanel);
    // Set before _placeSheet, which returns without doing anything unless both the sheet and its
    // panel are known.
    m_sheet = sheet;
    _placeSheet();
    sheet->show();
    sheet->raise();
}

void PaperReaderView::focusInWebView(const QString &uuid)
{
    _evalJs(PaperPageCalls::focusHighlight(uuid));
}

// Deletes in the store first, then on the page, then refreshes the list, so a failed delete leaves
// the highlight standing. The uuid is a copy because the caller's string may not last until the
// waits are over.
QCoro::Task<> PaperReaderView::deleteFromSidebar(QString uuid)
{
    QPointer<PaperReaderView> self(this);
    NotesDb &db = NotesDb::instance();
    const QString noteUuid = m_noteUuid;
    try {
        co_await AnnotationStore::deleteAnnotation(db, uuid);
        if (self)
            _evalJs(PaperPageCalls::removeHighlight(uuid));
        const QList<NoteAnnotation> list = co_await AnnotationStore::listAnnotations(db, noteUuid);
        if (self)
            _setAnnotations(list);
    } catch (const std::exception &) {
        // The list and the page stay as they were.
    }
}
