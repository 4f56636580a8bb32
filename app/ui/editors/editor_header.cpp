#include "app/ui/editors/editor_header.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/editors/project_picker.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/display_text.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int _titlePx = 16;
constexpr int _subtitlePx = 12;
// The least width the title keeps when the header is narrow.
constexpr int _titleShortest = 96;

} // namespace

// One line of text cut with an ellipsis to the width it is given, never
// narrower than the width its first `shortest` pixels need (all of it when
// the text is shorter).
class EditorHeader::ElidedLabel : public QWidget {
public:
    ElidedLabel(int pixels, QFont::Weight weight, int shortest, QWidget *parent)
        : QWidget(parent)
        , m_shortest(shortest)
    {
        QFont f = font();
        f.setPixelSize(pixels);
        f.setWeight(weight);
        setFont(f);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(f).height() + 2);
    }

    void setText(const QString &text, const QColor &colour)
    {
        m_text = text;
        m_colour = colour;
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text) + 1, height()}; }
    QSize minimumSizeHint() const override { return {std::min(sizeHint().width(), m_shortest), height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_colour);
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QColor m_colour;
    int m_shortest;
};

EditorHeader::EditorHeader(QWidget *parent)
    : QWidget(parent)
{
    // However wide one line would be, the bar takes the pane's width and
    // arranges itself in it (arrange()); it never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(28, 12, 16, 13);
    m_row->setSpacing(10);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // The title gives way first, down to a few words; the creation time and
    // the save status are never cut.
    m_title = new ElidedLabel(_titlePx, QFont::DemiBold, _titleShortest, this);
    m_title->setObjectName(u"editorTitle"_s);
    m_subtitle = new ElidedLabel(_subtitlePx, QFont::Normal, QWIDGETSIZE_MAX, this);
    m_subtitle->setObjectName(u"editorSubtitle"_s);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);

    m_tools = new QHBoxLayout;
    m_tools->setSpacing(10);
    m_picker = new ProjectPickerPill(this);
    m_picker->hide();
    connect(m_picker, &ProjectPickerPill::picked, this, &EditorHeader::projectPicked);
    m_tools->addWidget(m_picker, 0, Qt::AlignVCenter);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(2);
    m_tools->addLayout(m_buttons);
    m_row->addLayout(m_tools);
    rebuild();
}

void EditorHeader::setNote(const Note &note)
{
    m_note = note;
    rebuild();
}

void EditorHeader::setStatusText(const QString &statusText)
{
    if (m_status == statusText)
        return;
    m_status = statusText;
    m_subtitle->setText(subtitleText(), Pal::dim());
    arrange();
}

void EditorHeader::setSpaces(const std::optional<Project> &project, const QList<Project> &projects, bool pickable)
{
    m_picker->setSpaces(project, projects);
    m_picker->setVisible(pickable && !projects.isEmpty());
    arrange();
}

void EditorHeader::addButton(QWidget *button)
{
    button->setParent(this);
    m_buttons->addWidget(button, 0, Qt::AlignVCenter);
    arrange();
}

QString EditorHeader::titleText() const
{
    const QString title = trimText(displayText(m_note.title));
    return title.isEmpty() ? trPair(u"（未命名）"_s, u"(Untitled)"_s) : title;
}

QString EditorHeader::subtitleText() const
{
    return Note::formatTime(m_note.createdAt) + u" · "_s + m_status;
}

ProjectPickerPill *EditorHeader::picker() const
{
    return m_picker->isHidden() ? nullptr : m_picker;
}

void EditorHeader::rebuild()
{
    m_title->setText(titleText(), Pal::textStrong());
    m_subtitle->setText(subtitleText(), Pal::dim());
    arrange();
    update();
}

void EditorHeader::arrange()
{
    const QMargins margins = m_row->contentsMargins();
    const int texts = std::max(m_title->minimumSizeHint().width(), m_subtitle->minimumSizeHint().width());
    const int oneLine =
        margins.left() + texts + m_row->spacing() + m_tools->sizeHint().width() + margins.right();
    // Too narrow for the texts and the tools side by side: the tools take a
    // line of their own under the texts, at the right.
    const bool stacked = width() < oneLine;
    const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_row->direction() != direction) {
        m_row->setDirection(direction);
        m_row->setAlignment(m_tools, stacked ? Qt::AlignRight : Qt::Alignment());
    }
}

void EditorHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool EditorHeader::event(QEvent *event)
{
    // A button shown or hidden changes what one line needs.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void EditorHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Pal::rule());
}
