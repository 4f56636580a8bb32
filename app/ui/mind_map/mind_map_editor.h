#pragma once

#include "app/ui/editors/autosave.h"
#include "app/ui/editors/editor_store_sync.h"
#include "app/ui/mind_map/link_preview_drawer.h"
#include "app/ui/mind_map/mind_map_link_rules.h"
#include "app/ui/editors/pane_editor.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorIconButton;
class LineGlyph;
class MindMapView;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The editor of a mind map: its Markdown outline in one text editor, shown
// as the interactive canvas, as the outline text, or both side by side.
//
// Saving: every edit restarts a 600 ms autosave (Autosave: a failed save is
// shown and tried again, leaving the note saves at once). The editor and the
// stored outline are kept in step by EditorStoreSync: a save writes only
// over the version the editor last took from the store; when the stored
// outline has moved on meanwhile (another device, a linked file, a restored
// snapshot, an agent's merge) the stored version stays, the editor's text is
// kept as a new mind map in the same Space titled as a conflict copy, the
// editor goes on with that copy and a toast says so. An editor without
// unsaved edits takes a newer stored version when the home lists reload,
// its caret carried over.
//
// Above the map, a banner offers to link the documents of the map's Space
// that the outline does not link yet ("Link All"). A tap on a node's link
// opens the note (another mind map: in the editor) or the local file (only
// inside the Space's workspace folder) in a drawer beside the map.
class MindMapEditor : public PaneEditor {
    Q_OBJECT
public:
    static constexpr qint64 autosaveDelayMs = 600;
    static constexpr int outlinePaneWidth = 340;

    enum class Mode { Canvas, Split, Source };

    MindMapEditor(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent = nullptr);
    ~MindMapEditor() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QPlainTextEdit *sourceEditor() const { return m_source; }
    MindMapView *canvas() const { return m_canvas; }
    LinkPreviewDrawer *drawer() const { return m_drawer; }
    Autosave &autosave() { return m_autosave; }
    const QList<UnlinkedDoc> &unlinked() const { return m_unlinked; }
    // The banner's text ("" while hidden) and its button.
    QString bannerText() const;
    QPushButton *linkAllButton() const { return m_linkAll; }
    QToolButton *modeButton() const { return m_modeButton; }
    QToolButton *restoreButton() const { return m_restoreButton; }
    // nullptr while the note has no Space.
    EditorIconButton *mainDocButton() const;

    // Links every document of the banner into the outline and saves it.
    QCoro::Task<> attachUnlinkedDocs();
    // What a tap on a node's link does (the canvas calls it).
    QCoro::Task<> tapNodeLink(MindMapNode node);
    // Recomputes the banner's documents from the store.
    QCoro::Task<> refreshUnlinkedDocs();

    void dispose() override;
    QString statusText() const override;
    void rebuild() override;

protected:
    void inputsChanged() override;
    QString speechText() const override;

private:
    void _onEdit();
    void _setText(const QString &text);
    void _showPreview(std::optional<LinkedPreview> preview);
    void _applyMode();
    void _applySpaces();
    void _rebuildBanner();
    QCoro::Task<> _restoreSnapshot();

    Autosave m_autosave;
    EditorStoreSync m_store;
    Mode m_mode = Mode::Canvas;
    bool m_loading = false;
    bool m_linking = false;
    quint64 m_unlinkedGeneration = 0;
    QList<UnlinkedDoc> m_unlinked;

    EditorIconButton *m_mainDocButton = nullptr;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_restoreButton = nullptr;
    QWidget *m_banner = nullptr;
    LineGlyph *m_bannerIcon = nullptr;
    QLabel *m_bannerLabel = nullptr;
    QPushButton *m_linkAll = nullptr;
    QWidget *m_outlinePane = nullptr;
    QPlainTextEdit *m_source = nullptr;
    QWidget *m_outlineDivider = nullptr;
    MindMapView *m_canvas = nullptr;
    QWidget *m_drawerDivider = nullptr;
    LinkPreviewDrawer *m_drawer = nullptr;
};
