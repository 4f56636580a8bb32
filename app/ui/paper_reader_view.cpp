/*
 * Shows a paper's Markdown in a scrolling page and turns the selected passage into an excerpt or
 * speech request through two callbacks. The context menu and the public methods share one path:
 * read the view's current selection, trim it, and call the callback only if text remains and a
 * callback was given.
 */
#include "app/ui/paper_reader_view.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/markdown_view.h"
#include "app/ui/read_aloud_follower.h"
#include "app/ui/pal.h"
#include "app/ui/popup_menu.h"

#include <QContextMenuEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PaperReaderView::PaperReaderView(QString noteUuid, const QString &markdown, ExcerptCallback onExcerpt,
                                 SpeakCallback onSpeak, bool showSidebar, QWidget *parent)
    : QWidget(parent)
    , m_noteUuid(std::move(noteUuid))
    , m_onExcerpt(std::move(onExcerpt))
    , m_onSpeak(std::move(onSpeak))
{
    // There are no annotations to list yet.
    Q_UNUSED(showSidebar);
    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so the text wraps to it and no horizontal bar is
    // needed.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(40, 22, 40, 48);
    m_view = new MarkdownView(markdown, 15.5, 720, Qt::AlignHCenter | Qt::AlignTop);
    // Its menu would offer only Copy: the reader's own takes over.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    column->addWidget(m_view);
    ReadAloudFollower::follow(m_view, m_noteUuid);
    // The stretch takes up spare height, keeping a short paper at the top of the page.
    column->addStretch(1);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Pal::page());
    page->setPalette(palette);
    area->setPalette(palette);
    area->setWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
}

void PaperReaderView::excerptSelection()
{
    // The selection is read when the action runs. One of only white space trims to nothing and is
    // ignored.
    const QString quote = trimText(m_view->selectedText());
    if (!quote.isEmpty() && m_onExcerpt)
        m_onExcerpt(quote, QString());
}

void PaperReaderView::speakSelection()
{
    const QString text = trimText(m_view->selectedText());
    if (!text.isEmpty() && m_onSpeak)
        m_onSpeak(text);
}

void PaperReaderView::contextMenuEvent(QContextMenuEvent *event)
{
    // The event gets here from the Markdown view because its NoContextMenu policy defers handling
    // to the parent widgets. Without a selection no menu opens, since both actions need one.
    if (trimText(m_view->selectedText()).isEmpty())
        return;
    PopupMenu menu(this);
    menu.addAction(trPair(u"摘录为闪念"_s, u"Save as Shining"_s), this, &PaperReaderView::excerptSelection);
    menu.addAction(trPair(u"朗读选中"_s, u"Read Selection Aloud"_s), this, &PaperReaderView::speakSelection);
    menu.exec(event->globalPos());
}
