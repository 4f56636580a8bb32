/*
 * Builds a fixed-width side panel whose header and Markdown body are filled from one optional
 * preview value. The constructor creates the widgets once and ends in rebuild(); setPreview stores
 * a new value and calls rebuild() too, so texts, button visibility, colours and body are all
 * derived from m_preview in one place. The header buttons just emit signals: hiding the panel and
 * opening a note or file is left to whoever connects to them.
 */
#include "app/ui/mind_map/link_preview_drawer.h"

#include "app/common/tr.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/thin_scroll_bar.h"
#include "app/ui/theme/ui_text.h"
#include "app/ui/theme/display_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr double _contentFontSize = 14;
constexpr double _contentMaxWidth = 720;

QToolButton *_headerButton(const QString &glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(glyph);
    return button;
}

} // namespace

LinkPreviewDrawer::LinkPreviewDrawer(QWidget *parent)
    : QWidget(parent)
{
    // Qt then skips clearing the background, so paintEvent has to cover the whole rectangle or
    // stale pixels would stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(drawerWidth);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_open = _headerButton(u"↗"_s, this);
    m_reveal = _headerButton(QString(), this);
    m_close = _headerButton(u"✕"_s, this);
    // The preview is read at click time, so one connection serves whatever setPreview stored last.
    // The check covers a drawer that has had no preview yet.
    connect(m_open, &QToolButton::clicked, this, [this] {
        if (m_preview && m_preview->noteUuid)
            Q_EMIT openNoteRequested(*m_preview->noteUuid);
    });
    connect(m_reveal, &QToolButton::clicked, this, [this] {
        if (m_preview && m_preview->absolutePath)
            Q_EMIT revealRequested(*m_preview->absolutePath);
    });
    connect(m_close, &QToolButton::clicked, this, &LinkPreviewDrawer::closeRequested);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_icon = new LineGlyph(LineGlyphKind::Document, 18, this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 10, 12);
    header->setSpacing(8);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    header->addLayout(titles, 1);
    header->addWidget(m_open, 0, Qt::AlignTop);
    header->addWidget(m_reveal, 0, Qt::AlignTop);
    header->addWidget(m_close, 0, Qt::AlignTop);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(m_scroll, 1);
    rebuild();
}

void LinkPreviewDrawer::setPreview(const LinkedPreview &preview)
{
    m_preview = preview;
    rebuild();
}

// Builds a fresh page on each call instead of updating the old one, with empty text while there is
// no preview.
void LinkPreviewDrawer::_showContent()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 32);
    layout->addWidget(new MarkdownView(m_preview ? m_preview->content : QString(), _contentFontSize,
                                       _contentMaxWidth, Qt::AlignLeft | Qt::AlignTop));
    // The scroll area stretches the page to its own height, so this keeps short content at the
    // top.
    layout->addStretch(1);
    // A scroll area makes its widget fill its own background, so the page needs the colour as well
    // as the area around it.
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Pal::page());
    page->setPalette(palette);
    m_scroll->setPalette(palette);
    // setWidget deletes the page shown before.
    m_scroll->setWidget(page);
}

// Safe to repeat and valid without a preview: the texts are then empty and the note and file
// buttons hidden.
void LinkPreviewDrawer::rebuild()
{
    const bool note = m_preview && m_preview->noteUuid;
    const bool file = m_preview && m_preview->absolutePath;
    styleText(m_title, Pal::textStrong(), 14, QFont::DemiBold);
    styleText(m_subtitle, Pal::meta(), 11);
    const QString title = m_preview ? m_preview->title : QString();
    // Measured with the font styleText has just set, so the styling must come first. The title
    // gets 460 - 150 = 310 pixels; the rest of the width is for margins, icon and buttons.
    m_title->setText(m_title->fontMetrics().elidedText(displayText(title), Qt::ElideRight, drawerWidth - 150));
    m_subtitle->setText(m_preview ? displayText(m_preview->subtitle) : QString());
    m_subtitle->setVisible(m_preview && !m_preview->subtitle.isEmpty());
    m_open->setVisible(note);
    m_open->setToolTip(trPair(u"在编辑区打开"_s, u"Open in editor"_s));
    m_icon->setColor(Pal::meta());
    m_reveal->setIcon(LineGlyph::icon(LineGlyphKind::Folder, Pal::meta()));
    m_reveal->setVisible(file);
    m_reveal->setToolTip(trPair(u"在文件管理器中显示"_s, u"Reveal in file manager"_s));
    m_close->setToolTip(trPair(u"关闭预览"_s, u"Close preview"_s));
    _showContent();
    styleThinScrollBar(m_scroll->verticalScrollBar(), 6);
    update();
}

void LinkPreviewDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Pal::page());
}
