#pragma once

#include "app/data/notes/note_annotation.h"
#include "app/reader/paper_page_calls.h"
#include "app/ui/theme/rebuildable.h"
#include "channel/method_channel.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiClient;
struct AiConfig;
class PaperAnnotationsPanel;
class PaperReaderController;
class PlatformViewRegistry;
class ProgressRing;
class QLabel;
class QPushButton;

// The reading surface of a paper note. It writes the paper page (the note's
// Markdown typeset, its annotations, the page script) to
// "_paper_reader.html" in the reader's own folder (PaperPageFolder, beside
// KaTeX and copies of the paper's pictures), shows it in the
// host's web view and answers the page's messages: it stores and deletes
// annotations, runs translation, glosses and key points through the AI
// client, hands excerpts and read-aloud requests to the editor, copies text
// and opens figures full screen. Read-aloud progress of this note is shown
// in the page; a synchronisation that changed the note's annotations reloads
// it. Beside the page an entry chip opens the annotations panel.
// What storing an AI action's annotations gave: the new ones, and the note's
// whole list after them.
struct StoredAnnotations {
    QList<NoteAnnotation> stored;
    QList<NoteAnnotation> all;
};

class PaperReaderView : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    using ExcerptCallback = std::function<void(const QString &quote, const QString &comment)>;
    using SpeakCallback = std::function<void(const QString &text)>;
    static constexpr int kNarrowWidth = 700;
    static constexpr int kSidebarWidth = 272;
    // The share of the window's height the narrow window's annotations sheet
    // covers; the dimmed window shows above it.
    static constexpr double kSheetShare = 0.68;
    static constexpr const char *kPageFileName = "_paper_reader.html";

    // controller: optional; the reader installs its annotations hook there and
    // reports the annotation count to it.
    PaperReaderView(QString noteUuid, const QString &markdown, ExcerptCallback onExcerpt, SpeakCallback onSpeak,
                    PaperReaderController *controller, bool showSidebar, QWidget *parent = nullptr);
    ~PaperReaderView() override;

    // The host's view registry, handed over at start; without one the view
    // writes its page but shows no web view (tests of the rules).
    static void setViewRegistry(PlatformViewRegistry *registry);

    const QString &noteUuid() const { return m_noteUuid; }
    const QList<NoteAnnotation> &annotations() const { return m_annotations; }
    bool isLoading() const { return m_loading; }
    const QString &pagePath() const { return m_pagePath; }
    // The host's web view once embedded, else nullptr.
    QWidget *hostView() const { return m_hostView; }
    PaperAnnotationsPanel *sidebar() const { return m_sidebar; }
    bool sidebarOpen() const { return m_sidebarOpen; }
    PaperReaderRules::AnnFilter filter() const { return m_filter; }
    QPushButton *entryChip() const { return m_entryChip; }

    // A message the page posted ({"type", "payload"}); anything else is
    // ignored. Completes when the message's work (AI calls included) is done.
    QCoro::Task<> onPageMessage(QVariant body);
    // The annotations entry: the bottom sheet on a narrow window, else the
    // sidebar opened or closed.
    void openAnnotationsEntry();
    void focusInWebView(const QString &uuid);
    QCoro::Task<> deleteFromSidebar(QString uuid);
    void setFilter(PaperReaderRules::AnnFilter filter);

    void rebuild() override;

Q_SIGNALS:
    // The page file was (re)written and its load sent.
    void pageWritten();
    // A page message's work is done.
    void pageMessageHandled(const QString &type);
    // A script was sent to the page (tests read what the page was told).
    void scriptSent(const QString &script);
    void copiedShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _prepareAndWrite(bool dark);
    static bool _ensureKatexAssets(const QString &folder);
    void _embedHostView();
    void _pushToNative();
    void _evalJs(const QString &script);
    QCoro::Task<> _handleTranslate(QString quote, QString context);
    QCoro::Task<> _handleSmartLang(QString paragraph);
    QCoro::Task<> _handleSmartPoints(QString paragraph);
    QCoro::Task<std::optional<AiConfig>> _ensureAiConfig();
    // The settings, or nothing after the page was told that none are set.
    QCoro::Task<std::optional<AiConfig>> _aiConfigOrError();
    // Shows what an AI action stored, or tells the page why nothing was.
    void _showStored(const std::optional<QString> &failure, const StoredAnnotations &result,
                     const QString &nothingStored, bool animate);
    void _showJsError(const QString &message);
    void _setAnnotations(const QList<NoteAnnotation> &list);
    void _reportAnnotationCount();
    void _onSpeechProgress();
    QCoro::Task<> _onSyncRevision();
    void _openImageLightbox(const QString &src, const QString &caption);
    void _openMobileAnnotationsSheet();
    void _showCopied();
    void _layoutOverlays();
    void _refreshChrome();
    bool _isNarrow() const;
    // Fits the annotations sheet, when open, to the window.
    void _placeSheet();
    PaperAnnotationsPanel *_makePanel(bool sheet);

    QString m_noteUuid;
    QString m_markdown;
    ExcerptCallback m_onExcerpt;
    SpeakCallback m_onSpeak;
    PaperReaderController *m_controller = nullptr;
    bool m_showSidebar;
    std::unique_ptr<AiClient> m_ai;
    std::optional<MethodChannel> m_channel;
    QString m_baseDir;
    QString m_pagePath;
    bool m_loading = true;
    std::optional<bool> m_writtenDark;
    std::optional<QString> m_writtenMarkdown;
    std::optional<QString> m_writtenNoteUuid;
    QList<NoteAnnotation> m_annotations;
    bool m_sidebarOpen = false;
    PaperReaderRules::AnnFilter m_filter = PaperReaderRules::AnnFilter::all;
    bool m_reading = false;

    QWidget *m_stack = nullptr;
    QWidget *m_hostView = nullptr;
    ProgressRing *m_ring = nullptr;
    QPushButton *m_entryChip = nullptr;
    QWidget *m_pill = nullptr;
    QLabel *m_pillText = nullptr;
    QLabel *m_copied = nullptr;
    QWidget *m_separator = nullptr;
    PaperAnnotationsPanel *m_sidebar = nullptr;
    QPointer<QWidget> m_sheet;
    PaperAnnotationsPanel *m_sheetPanel = nullptr;
};
