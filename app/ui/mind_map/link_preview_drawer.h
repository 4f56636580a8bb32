#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QString>
#include <QWidget>
#include <optional>

class LineGlyph;
class QLabel;
class QScrollArea;
class QToolButton;

// What the mind-map editor's preview drawer shows for one tapped link.
struct LinkedPreview {
    QString nodeId;   // the node whose link opened it
    QString title;
    QString content;  // Markdown shown read-only
    QString subtitle; // the note's linked file or "Tessaline Note"; a file link's path
    std::optional<QString> noteUuid;     // set for a note
    std::optional<QString> absolutePath; // set for a local file

    friend bool operator==(const LinkedPreview &, const LinkedPreview &) = default;
};

// The drawer beside the mind-map canvas: a header with the title and
// subtitle and the buttons "Open in editor" (notes), "Reveal in file
// manager" (files) and "Close preview", over the content rendered as
// Markdown in its own scroll area.
class LinkPreviewDrawer : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int drawerWidth = 460;

    explicit LinkPreviewDrawer(QWidget *parent = nullptr);

    void setPreview(const LinkedPreview &preview);
    const std::optional<LinkedPreview> &preview() const { return m_preview; }
    QToolButton *openButton() const { return m_open; }
    QToolButton *revealButton() const { return m_reveal; }
    QToolButton *closeButton() const { return m_close; }

    void rebuild() override;

Q_SIGNALS:
    void openNoteRequested(const QString &uuid);
    void revealRequested(const QString &absolutePath);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _showContent();

    std::optional<LinkedPreview> m_preview;
    LineGlyph *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_open = nullptr;
    QToolButton *m_reveal = nullptr;
    QToolButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
};
