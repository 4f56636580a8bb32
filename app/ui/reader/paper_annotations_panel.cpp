/*
 * Shows a paper's annotations as a filtered, scrolling column of cards under a header and a row of
 * filter pills. The constructor builds the fixed frame; setAnnotations then fills in the header,
 * the pill styles and the cards, and has to be called again for each change. The panel stores
 * neither the annotations nor the filter: clicks only go out through the callbacks in m_actions,
 * each tested before use because it may be unset. A card carries its annotation's uuid as a
 * property, which is how eventFilter knows what was tapped.
 */
#include "app/ui/reader/paper_annotations_panel.h"

#include "app/common/tr.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;
using PaperReaderRules::AnnFilter;

namespace {

QPushButton *iconButton(LineGlyphKind kind, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setIcon(LineGlyph::icon(kind, Pal::meta(), 14));
    button->setToolTip(tooltip);
    button->setFixedSize(22, 22);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *wrappedLabel(const QString &text, const QColor &ink, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text keeps markup characters in a quote or comment as typed; by default QLabel would
    // guess and might render them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    styleText(label, ink, size);
    return label;
}

} // namespace

PaperAnnotationsPanel::PaperAnnotationsPanel(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Pal::sheet());
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    m_header = new QLabel(this);
    styleText(m_header, Pal::textStrong(), 12, QFont::DemiBold);
    top->addWidget(m_header, 1);
    QPushButton *close = iconButton(LineGlyphKind::Close, trPair(u"收起批注栏"_s, u"Collapse annotations"_s), this);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_actions.onClose)
            m_actions.onClose();
    });
    top->addWidget(close);
    column->addLayout(top);

    auto *pills = new QHBoxLayout;
    // setAnnotations styles the pills by index, so this order must match its order array.
    const std::pair<AnnFilter, QString> filters[] = {{AnnFilter::all, trPair(u"全部"_s, u"All"_s)},
                                                     {AnnFilter::notes, trPair(u"批注"_s, u"Notes"_s)},
                                                     {AnnFilter::lang, trPair(u"表达"_s, u"Language"_s)}};
    for (const auto &[filter, label] : filters) {
        auto *pill = new QPushButton(label, this);
        pill->setFlat(true);
        pill->setCursor(Qt::PointingHandCursor);
        // Only reports the wanted filter. The highlighted pill and the cards stay as they are
        // until setAnnotations is called with it.
        connect(pill, &QPushButton::clicked, this, [this, filter = filter] {
            if (m_actions.onFilterChanged)
                m_actions.onFilterChanged(filter);
        });
        pills->addWidget(pill);
        m_pills << pill;
    }
    pills->addStretch(1);
    column->addLayout(pills);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background:%1"_s.arg(Pal::rule().name()));
    column->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the width of the viewport, so long texts wrap; with the horizontal bar
    // off, anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    // The scroll area takes ownership of body, which was made without a parent.
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

// Gives the colour of a card's side bar for a stored colour name. The table is built once, while
// the Pal colours for "vocab" and for unknown or empty names are asked for on each call.
QColor PaperAnnotationsPanel::dotColor(const QString &color)
{
    static const QHash<QString, QColor> colours = {
        {u"rose"_s, QColor(0xF4, 0x3F, 0x5E)},    {u"amber"_s, QColor(0xF5, 0x9E, 0x0B)},
        {u"coral"_s, QColor(0xF9, 0x73, 0x16)},   {u"emerald"_s, QColor(0x10, 0xB9, 0x81)},
        {u"teal"_s, QColor(0x14, 0xB8, 0xA6)},    {u"sky"_s, QColor(0x0E, 0xA5, 0xE9)},
        {u"violet"_s, QColor(0x8B, 0x5C, 0xF6)},  {u"phrase"_s, QColor(0xF5, 0x9E, 0x0B)},
    };
    if (color == u"vocab"_s)
        return Pal::link();
    return colours.value(color, Pal::accent());
}

// Rebuilds the whole list from scratch. The count in the header is that of the annotations passing
// the filter, so 2 matches out of 5 show as (2).
void PaperAnnotationsPanel::setAnnotations(const QList<NoteAnnotation> &annotations, AnnFilter filter)
{
    QList<NoteAnnotation> shown;
    for (const NoteAnnotation &annotation : annotations) {
        if (PaperReaderRules::inFilter(annotation, filter))
            shown << annotation;
    }
    m_header->setText(trPair(u"高亮与表达 ("_s, u"Highlights & Notes ("_s) + QString::number(shown.size()) + u')');
    // One entry for each pill, in the order the constructor made them; a new pill needs its entry
    // here too, as the loop indexes by pill.
    const AnnFilter order[] = {AnnFilter::all, AnnFilter::notes, AnnFilter::lang};
    for (int i = 0; i < m_pills.size(); ++i) {
        const bool current = order[i] == filter;
        styleText(m_pills[i], current ? Pal::accentText() : Pal::meta(), 12, current ? QFont::DemiBold : QFont::Normal);
        // HexArgb keeps the alpha of the tint, which name() without a format would drop.
        m_pills[i]->setStyleSheet(current ? u"QPushButton{background:%1;border-radius:10px;padding:2px 10px}"_s.arg(
                                                Pal::accentTint().name(QColor::HexArgb))
                                          : u"QPushButton{padding:2px 10px}"_s);
    }
    // takeAt hands over just the layout item, so the widget and the item are deleted separately.
    // The hint goes this way too; the closing stretch has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Refilled below in card order, so shownUuids matches what is on screen; with nothing to show
    // it stays empty and the hint stands alone.
    m_uuids.clear();
    if (shown.isEmpty()) {
        QLabel *hint = wrappedLabel(trPair(u"划选句子可高亮、写批注，或点击「翻译 / 语言标注 / 标要点」沉淀生词、搭配与句式。"_s,
                                           u"Select text to highlight or add notes, or use Translate / Word Gloss / "
                                           u"Key Points to collect vocabulary and expressions."_s),
                                    Pal::meta(), 12, m_list->parentWidget());
        hint->setAlignment(Qt::AlignCenter);
        m_list->addWidget(hint);
    }
    for (const NoteAnnotation &annotation : shown) {
        m_list->addWidget(_card(annotation));
        m_uuids << annotation.uuid;
    }
    // Takes up the spare height, keeping a short list at the top instead of spread out.
    m_list->addStretch(1);
}

// Builds one card: a colour bar, an optional badge above the quote, the buttons and, below, the
// comment if there is one to show. The badge decides two things, since an annotation without one
// also gets no read-aloud button.
QWidget *PaperAnnotationsPanel::_card(const NoteAnnotation &annotation)
{
    auto *card = new QFrame(m_list->parentWidget());
    card->setObjectName(u"annCard"_s);
    card->setProperty("uuid", annotation.uuid);
    // The selector by object name limits this style to the card itself; a bare declaration would
    // also reach the labels and buttons inside.
    card->setStyleSheet(u"#annCard{background:%1;border-radius:8px}"_s.arg(Pal::card().name()));
    card->setCursor(Qt::PointingHandCursor);
    // Plain labels let mouse events through to the card, so a click on the quote counts as a tap.
    // The buttons take their own left clicks, so reading aloud or deleting does not also tap the
    // card.
    card->installEventFilter(this);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    auto *bar = new QFrame(card);
    bar->setFixedSize(3, 28);
    bar->setStyleSheet(u"background:%1;border-radius:1px"_s.arg(dotColor(annotation.color).name()));
    row->addWidget(bar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString badge = PaperReaderRules::badgeOf(annotation);
    if (!badge.isEmpty()) {
        auto *label = new QLabel(badge, card);
        styleText(label, Pal::link(), 11, QFont::DemiBold);
        texts->addWidget(label);
    }
    QLabel *quote = wrappedLabel(annotation.quote, Pal::text(), 12, card);
    // Caps the quote at three lines plus 2 pixels, so a line spacing of 15 gives 47; longer quotes
    // are cut off. The metrics are read after wrappedLabel has styled the label.
    quote->setMaximumHeight(quote->fontMetrics().lineSpacing() * 3 + 2);
    texts->addWidget(quote);
    row->addLayout(texts, 1);
    if (!badge.isEmpty()) {
        QPushButton *speak = iconButton(LineGlyphKind::Mic, trPair(u"朗读"_s, u"Read"_s), card);
        // The text is copied into the handler, because annotation is a reference that is no longer
        // valid when the click comes.
        connect(speak, &QPushButton::clicked, this, [this, text = annotation.quote] {
            if (m_actions.onSpeak)
                m_actions.onSpeak(text);
        });
        row->addWidget(speak, 0, Qt::AlignTop);
    }
    QPushButton *remove = iconButton(LineGlyphKind::Close, trPair(u"删除"_s, u"Delete"_s), card);
    connect(remove, &QPushButton::clicked, this, [this, uuid = annotation.uuid] {
        if (m_actions.onDeleteItem)
            m_actions.onDeleteItem(uuid);
    });
    row->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(row);
    const QString comment = PaperReaderRules::shownComment(annotation.comment);
    if (!comment.isEmpty()) {
        QLabel *box = wrappedLabel(comment, Pal::meta(), 12, card);
        box->setStyleSheet(u"background:%1;border-radius:6px;padding:6px"_s.arg(Pal::cardAlt().name()));
        column->addWidget(box);
    }
    return card;
}

// Turns a mouse release on a card into onTapItem with the uuid from the card's property, and
// consumes the event. Without that callback, releases take the normal path like all other events.
bool PaperAnnotationsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_actions.onTapItem) {
        const QString uuid = watched->property("uuid").toString();
        if (!uuid.isEmpty())
            m_actions.onTapItem(uuid);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

QString PaperAnnotationsPanel::headerText() const
{
    return m_header->text();
}

QStringList PaperAnnotationsPanel::shownUuids() const
{
    return m_uuids;
}
