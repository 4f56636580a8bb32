/*
 * Lays out the frame once and leaves its texts and colours to rebuild(). The constructor cannot
 * call rebuild() itself, since heading() and description() are pure virtual until the subclass
 * exists; the labels stay blank until a subclass, once constructed far enough, calls it.
 */
#include "app/ui/settings/settings_panel_frame.h"

#include "app/ui/theme/pal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsPanelFrame::SettingsPanelFrame(LineGlyphKind icon, bool embedded, QWidget *parent)
    : QWidget(parent)
    , m_embedded(embedded)
{
    auto *column = new QVBoxLayout(this);
    // Inside the settings dialog the close button sits over the top right.
    column->setContentsMargins(28, 24, embedded ? 56 : 28, 24);
    column->setSpacing(8);
    auto *head = new QHBoxLayout();
    head->setSpacing(9);
    m_icon = new LineGlyph(icon, 20);
    m_heading = new QLabel();
    m_heading->setObjectName(QStringLiteral("PanelHeading"));
    head->addWidget(m_icon);
    head->addWidget(m_heading, 1);
    column->addLayout(head);
    m_description = new QLabel();
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addSpacing(6);
    // A layout of its own, so rows a subclass adds later land between the description and the
    // closing stretch.
    m_content = new QVBoxLayout();
    m_content->setSpacing(8);
    column->addLayout(m_content);
    column->addStretch(1);
}

void SettingsPanelFrame::rebuild()
{
    m_icon->setColor(Pal::accentText());
    m_heading->setText(heading());
    m_heading->setStyleSheet(
        QStringLiteral("color: %1; font-size: 17px; font-weight: 600;").arg(Pal::textStrong().name()));
    m_description->setText(description());
    m_description->setStyleSheet(QStringLiteral("color: %1; font-size: 12.5px;").arg(Pal::meta().name()));
    // Comes last, so the subclass finds the frame's labels already up to date.
    retranslate();
}
