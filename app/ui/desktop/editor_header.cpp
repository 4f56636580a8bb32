/*
 * Lays out the strip above an editor: two elided text lines at the left, then a Space picker pill
 * and the buttons its owner adds. The setters keep the note or status and push freshly built texts
 * into the labels, which repaint themselves. A pick in the pill leaves as the header's own
 * projectPicked signal. Label colours are read from Pal only when a text is set, so a changed
 * palette reaches them through rebuild().
 */
#include "app/ui/desktop/editor_header.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/desktop/project_picker.h"
#include "app/ui/pal.h"
#include "app/ui/display_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _titlePx = 16;
constexpr int _subtitlePx = 12;

} // namespace

// One line of text cut with an ellipsis to the width it is given.
class EditorHeader::ElidedLabel : public QWidget {
public:
    ElidedLabel(int pixels, QFont::Weight weight, QWidget *parent)
        : QWidget(parent)
    {
        QFont f = font();
        f.setPixelSize(pixels);
        f.setWeight(weight);
        setFont(f);
        // An ignored width lets the layout make the label narrower than its text, so a long title
        // is cut rather than forcing the pane wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(f).height() + 2);
    }

    void setText(const QString &text, const QColor &colour)
    {
        m_text = text;
        m_colour = colour;
        update();
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_colour);
        // Elided from the full text at each paint, so widening the header brings cut words back.
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QColor m_colour;
};

EditorHeader::EditorHeader(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 12, 16, 13);
    row->setSpacing(10);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ElidedLabel(_titlePx, QFont::DemiBold, this);
    m_subtitle = new ElidedLabel(_subtitlePx, QFont::Normal, this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_picker = new ProjectPickerPill(this);
    m_picker->hide();
    connect(m_picker, &ProjectPickerPill::picked, this, &EditorHeader::projectPicked);
    row->addWidget(m_picker, 0, Qt::AlignVCenter);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(2);
    row->addLayout(m_buttons);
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
}

void EditorHeader::setSpaces(const std::optional<Project> &project, const QList<Project> &projects, bool pickable)
{
    m_picker->setSpaces(project, projects);
    m_picker->setVisible(pickable && !projects.isEmpty());
}

void EditorHeader::addButton(QWidget *button)
{
    button->setParent(this);
    // Buttons appear left to right in the order of the calls.
    m_buttons->addWidget(button, 0, Qt::AlignVCenter);
}

QString EditorHeader::titleText() const
{
    // Trimmed before the test, so a title of nothing but blanks also shows the untitled
    // placeholder.
    const QString title = trimText(displayText(m_note.title));
    return title.isEmpty() ? trPair(u"（未命名）"_s, u"(Untitled)"_s) : title;
}

QString EditorHeader::subtitleText() const
{
    return Note::formatTime(m_note.createdAt) + u" · "_s + m_status;
}

ProjectPickerPill *EditorHeader::picker() const
{
    // isHidden() tells only whether the pill itself was hidden; isVisible() would also be false
    // while the window is not shown yet.
    return m_picker->isHidden() ? nullptr : m_picker;
}

void EditorHeader::rebuild()
{
    m_title->setText(titleText(), Pal::textStrong());
    m_subtitle->setText(subtitleText(), Pal::dim());
    update();
}

void EditorHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The last pixel row lies inside the 13-pixel bottom margin, so no laid-out child covers the
    // rule.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Pal::rule());
}
