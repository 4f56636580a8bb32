#pragma once

#include "app/ui/document/doc_mode.h"
#include "app/ui/theme/rebuildable.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

class QMenu;

// The document editor's view menu: a button whose face shows the current
// view's glyph and label and a down arrow (the first entry's when the
// current view is not offered), tooltip "切换视图"/"Switch view". A click
// opens the menu 4 px below it: one 44 px row per entry with its glyph,
// label, hint in smaller muted text and, for the current view, a check mark
// (glyph and label in the accent colour). Choosing a row emits modeChosen.
class DocModeButton : public QAbstractButton, public Rebuildable {
    Q_OBJECT
public:
    explicit DocModeButton(QWidget *parent = nullptr);

    void setModes(const QList<DocModeEntry> &entries, DocMode current);
    DocMode current() const { return m_current; }
    // The entry the face shows.
    DocModeEntry faceEntry() const;
    // Opens the menu (not modal) and returns it; nullptr without entries.
    QMenu *openMenu();
    // The menu while it is open.
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;
    void rebuild() override;

Q_SIGNALS:
    void modeChosen(DocMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DocModeEntry> m_entries;
    DocMode m_current = DocMode::Preview;
    QPointer<QMenu> m_menu;
};
