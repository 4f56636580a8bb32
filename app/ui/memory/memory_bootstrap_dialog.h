#pragma once

#include "app/agents/memory_source.h"
#include "app/data/memory/memory_scene.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Lets the user pick which local agent sources the bootstrap prompt points an
// outside agent to, add notes, preview the prompt and copy it. Writes
// nothing: the agent later submits pending cards through the MCP server.
// The scan starts when the dialog is made; every source found is selected.
class MemoryBootstrapDialog : public QDialog {
    Q_OBJECT
public:
    MemoryBootstrapDialog(QList<MemoryScene> scenes, std::optional<MemoryScene> focusScene, QWidget *parent = nullptr);

    // State as shown (tests).
    bool scanning() const { return m_scanning; }
    const QList<DetectedMemorySource> &sources() const { return m_sources; }
    const QSet<QString> &selection() const { return m_selection; }
    QString countText() const;
    QString titleText() const;
    QPushButton *copyButton() const { return m_copy; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QPlainTextEdit *preview() const { return m_preview; }
    // Taps as the user would make them.
    void toggleSource(const QString &id);
    void togglePreview();
    void toggleUndetected();
    // The prompt for the current selection and notes.
    QString prompt() const;
    // Puts the prompt on the clipboard, tells the user and closes.
    void copyPrompt();

Q_SIGNALS:
    void scanned();

private:
    QCoro::Task<> scan();
    void fillSources();
    void refresh();

    QList<MemoryScene> m_scenes;
    std::optional<MemoryScene> m_focus;
    QList<DetectedMemorySource> m_sources;
    QSet<QString> m_selection;
    bool m_scanning = true;
    bool m_showUndetected = false;
    bool m_showPreview = false;

    QLabel *m_count = nullptr;
    QVBoxLayout *m_sourcesColumn = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_previewToggle = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_copy = nullptr;
};

// Shows the dialog modally over host; completes when it closes.
QCoro::Task<> showMemoryBootstrapDialog(QWidget *host, QList<MemoryScene> scenes,
                                        std::optional<MemoryScene> focusScene = std::nullopt);
