#pragma once

#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/rebuildable.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The common frame of a settings page: an icon and a heading, a line that
// says what the page is for, and the page's own content. Texts and colours
// are read again on rebuild().
class SettingsPanelFrame : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    void rebuild() override;

protected:
    SettingsPanelFrame(LineGlyphKind icon, bool embedded, QWidget *parent = nullptr);

    virtual QString heading() const = 0;
    virtual QString description() const = 0;
    // The page's own content, below the description.
    QVBoxLayout *content() const { return m_content; }
    // Called after the frame's own texts were set (build and rebuild).
    virtual void retranslate() {}

    bool embedded() const { return m_embedded; }

private:
    bool m_embedded;
    LineGlyph *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_description = nullptr;
    QVBoxLayout *m_content = nullptr;
};
