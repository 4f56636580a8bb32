/*
 * Lays out a settings panel as a column of heading, description, content and a note in a box. The
 * constructor makes the widgets without texts or colours; rebuild() sets both from heading(),
 * description() and Pal, so the labels stay blank until it has run. It can run again at any time,
 * since it only overwrites what is there.
 */
#include "app/ui/settings_panel_frame.h"

#include "app/common/tr.h"
#include "app/ui/pal.h"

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
    // Empty here; what is added to it later sits between the description and the note.
    m_content = new QVBoxLayout();
    m_content->setSpacing(8);
    column->addLayout(m_content);

    m_note = new QWidget();
    m_note->setObjectName(QStringLiteral("PanelNote"));
    // Lets this widget draw the background and border that rebuild() gives it by style sheet.
    m_note->setAttribute(Qt::WA_StyledBackground, true);
    auto *noteRow = new QHBoxLayout(m_note);
    noteRow->setContentsMargins(14, 12, 14, 12);
    noteRow->setSpacing(10);
    m_noteIcon = new LineGlyph(LineGlyphKind::Info, 16);
    m_noteText = new QLabel();
    m_noteText->setObjectName(QStringLiteral("PanelNoteText"));
    m_noteText->setWordWrap(true);
    noteRow->addWidget(m_noteIcon, 0, Qt::AlignTop);
    noteRow->addWidget(m_noteText, 1);
    column->addSpacing(4);
    column->addWidget(m_note);
    // Takes the spare height, so the parts stay together at the top of a tall panel.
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
    m_noteIcon->setColor(Pal::meta());
    m_noteText->setText(trPair(QStringLiteral("这部分设置还不在当前版本里，后续版本会在这里开放。"),
                               QStringLiteral("These settings are not part of this version yet; a later version "
                                              "opens them here.")));
    m_noteText->setStyleSheet(QStringLiteral("color: %1; font-size: 12.5px;").arg(Pal::meta().name()));
    // Selected by object name, so the border and background don't pass on to the icon and text
    // inside.
    m_note->setStyleSheet(QStringLiteral("#PanelNote { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(Pal::cardAlt().name(), Pal::border().name()));
    retranslate();
}

void SettingsPanelFrame::hidePlaceholderNote()
{
    // rebuild() sets the note's text and colours but does not show it, so it stays hidden after a
    // change of theme or language.
    m_note->hide();
}
