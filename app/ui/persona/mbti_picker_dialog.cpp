/*
 * Shows the persona tiles in rows by family and lets the user confirm one, clear the stored one or
 * cancel. The choice lives in m_selected as a code: a tile's click goes through _select(), which
 * sets it and calls _refresh() to bring the tiles, the hint box and the confirm button in line
 * with it. Confirming and clearing both end in _finish(), which stores the answer and accepts, so
 * a cancelled dialog leaves result() unset. Tiles paint themselves from their profile and their
 * checked state.
 */
#include "app/ui/persona/mbti_picker_dialog.h"

#include "app/common/tr.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/widgets/dialog_result.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/persona/mbti_avatar.h"
#include "app/ui/persona/mbti_family_colors.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _maxWidth = 660;
constexpr int _maxHeight = 620;
constexpr int _avatarSize = 34;
constexpr int _tilePad = 8;
constexpr int _tileGap = 8;
// Between a tile's picture and its texts.
constexpr int _textGap = 8;

QFont _codeFont(const QFont &base)
{
    return fontWithPixelSize(base, 13, QFont::Bold);
}

QFont _titleFont(const QFont &base)
{
    return fontWithPixelSize(base, 11);
}

// The order here is the order of the rows in the dialog; a family missing from this list would get
// neither a heading nor tiles.
const QList<MbtiFamily> &familiesInOrder()
{
    static const QList<MbtiFamily> families = {MbtiFamily::Analyst, MbtiFamily::Diplomat, MbtiFamily::Sentinel,
                                               MbtiFamily::Explorer};
    return families;
}

QString hintText(const MbtiProfile &profile)
{
    return profile.code + u" · "_s + profile.title() + trPair(u"："_s, u": "_s) + profile.agentHint();
}

} // namespace

MbtiTile::MbtiTile(MbtiProfile profile, QWidget *parent)
    : QAbstractButton(parent)
    , m_profile(std::move(profile))
{
    // A click on a checkable button flips its state before clicked() is sent. _refresh() then sets
    // the tiles from m_selected, so a second click on the chosen tile leaves it checked.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tiles of a row share its width, but none gets narrower than its code
    // and title.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The tile draws its texts itself and sets no button text, so a screen reader needs this name.
    setAccessibleName(m_profile.code);
}

QSize MbtiTile::sizeHint() const
{
    return minimumSizeHint().expandedTo({120, 0});
}

// Measures with the fonts paintEvent() draws with. Where the wider text takes 60, the tile needs 8
// + 34 + 8 + 60 + 8 = 118 by 34 + 16 = 50.
QSize MbtiTile::minimumSizeHint() const
{
    const int code = QFontMetrics(_codeFont(font())).horizontalAdvance(m_profile.code);
    const int title = QFontMetrics(_titleFont(font())).horizontalAdvance(m_profile.title());
    return {_tilePad + _avatarSize + _textGap + std::max(code, title) + _tilePad, _avatarSize + 2 * _tilePad};
}

void MbtiTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MbtiFamilyColors colors = mbtiFamilyColors(m_profile.family);
    const bool selected = isChecked();
    // The inset of half a pixel puts the centre of the one pixel line inside the widget, so the
    // line stays sharp and is not cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(selected ? colors.foreground : Pal::border(), 1));
    painter.setBrush(selected ? colors.fill : Pal::cardAlt());
    painter.drawRoundedRect(box, 10, 10);

    const QRectF avatar(_tilePad, (height() - _avatarSize) / 2.0, _avatarSize, _avatarSize);
    MbtiAvatar::paint(painter, avatar, m_profile);

    const double textLeft = avatar.right() + _textGap;
    const double textWidth = std::max(0.0, width() - textLeft - _tilePad);
    const QFont codeFont = _codeFont(font());
    const QFont titleFont = _titleFont(font());
    const double codeHeight = QFontMetricsF(codeFont).height();
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double top = (height() - codeHeight - titleHeight) / 2.0;
    painter.setFont(codeFont);
    painter.setPen(selected ? colors.foreground : Pal::textStrong());
    painter.drawText(QRectF(textLeft, top, textWidth, codeHeight), Qt::AlignLeft | Qt::AlignVCenter, m_profile.code);
    painter.setFont(titleFont);
    painter.setPen(Pal::meta());
    // The title alone is elided: the minimum width has room for both texts, but a layout may still
    // squeeze the tile below it.
    const QString title = QFontMetrics(titleFont).elidedText(m_profile.title(), Qt::ElideRight, int(textWidth));
    painter.drawText(QRectF(textLeft, top + codeHeight, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
}

MbtiPickerDialog::MbtiPickerDialog(std::optional<QString> current, QWidget *parent)
    : QDialog(parent)
{
    ModalBarrier::makeCard(this, u"MbtiPickerDialog"_s);
    CardSize::set(this, CardSize::filling(QSize(_maxWidth, _maxHeight)));
    // An unknown code leaves nothing selected. The profile's own code is kept instead of the
    // caller's spelling, because _refresh() compares it exactly with the codes of the tiles.
    if (const MbtiProfile *profile = current ? mbtiByCode(*current) : nullptr)
        m_selected = profile->code;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout();
    auto *title = new QLabel(trPair(u"选择你的 MBTI 性格人物形象"_s, u"Choose Your MBTI Persona"_s));
    styleText(title, Pal::textStrong(), 16, QFont::DemiBold);
    titleRow->addWidget(title, 1);
    // A stored code that matches no profile can still be cleared. Without a stored code there is
    // no such button and m_clear stays null.
    if (current && !current->isEmpty()) {
        m_clear = dialogButton(trPair(u"清除设置"_s, u"Clear"_s), false);
        titleRow->addWidget(m_clear);
        connect(m_clear, &QPushButton::clicked, this, [this] { _finish(QString()); });
    }
    column->addLayout(titleRow);

    auto *note = new QLabel(trPair(u"性格类型仅作为沟通与思考底色参考，实际协作中始终以你的具体记忆卡片和真实习惯为准。"_s,
                                   u"Personality type is only a baseline cue for communication and thinking — your "
                                   u"specific memory cards and real habits always take precedence."_s));
    note->setWordWrap(true);
    styleText(note, Pal::meta(), 12);
    column->addWidget(note);

    auto *families = new QWidget();
    auto *familyColumn = new QVBoxLayout(families);
    familyColumn->setContentsMargins(0, 0, 0, 0);
    familyColumn->setSpacing(6);
    for (MbtiFamily family : familiesInOrder()) {
        auto *heading = new QLabel(mbtiFamilyLabel(family));
        styleText(heading, mbtiFamilyColors(family).foreground, 12, QFont::DemiBold);
        familyColumn->addSpacing(4);
        familyColumn->addWidget(heading);
        auto *row = new QHBoxLayout();
        row->setSpacing(_tileGap);
        for (const MbtiProfile &profile : mbtiByFamily(family))
            row->addWidget(_tile(profile), 1);
        familyColumn->addLayout(row);
    }
    // Takes up spare height, so the rows stay together at the top.
    familyColumn->addStretch(1);
    auto *scroll = new QScrollArea();
    scroll->setWidget(families);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() makes the content fill its own background; this rule turns that off so the card
    // shows through.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(scroll, 1);

    m_hintBox = new QFrame();
    // The style sheet in _refresh() selects by this name, which keeps the frame's border off the
    // label inside.
    m_hintBox->setObjectName(u"MbtiHintBox"_s);
    auto *hintLayout = new QVBoxLayout(m_hintBox);
    hintLayout->setContentsMargins(12, 10, 12, 10);
    m_hint = new QLabel();
    m_hint->setWordWrap(true);
    m_hint->setTextFormat(Qt::PlainText);
    hintLayout->addWidget(m_hint);
    column->addWidget(m_hintBox);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = dialogButton(L10n::cancel(), false);
    m_use = dialogButton(trPair(u"确认使用"_s, u"Use Persona"_s), true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_use);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_use, &QPushButton::clicked, this, [this] {
        if (m_selected)
            _finish(*m_selected);
    });

    setWindowTitle(title->text());
    // Must come after the parts are built: it uses the tiles, the hint box, its label and the
    // confirm button.
    _refresh();
}

MbtiTile *MbtiPickerDialog::_tile(const MbtiProfile &profile)
{
    // Made without a parent; the row's layout hands it to the scrolled widget, which then owns it.
    // m_tiles just points to it.
    auto *tile = new MbtiTile(profile);
    m_tiles.append(tile);
    // The code is copied into the handler, so it does not depend on how long profile lives.
    connect(tile, &QAbstractButton::clicked, this, [this, code = profile.code] { _select(code); });
    return tile;
}

void MbtiPickerDialog::_select(const QString &code)
{
    m_selected = code;
    _refresh();
}

void MbtiPickerDialog::_finish(const QString &answer)
{
    // Set before accept(), which tells its listeners at once that the dialog is done; they may
    // read result() right then.
    m_result = answer;
    accept();
}

void MbtiPickerDialog::_refresh()
{
    // An unset m_selected equals no code, so no tile is checked. setChecked() does not send
    // clicked(), so this cannot lead back into _select().
    for (MbtiTile *tile : std::as_const(m_tiles))
        tile->setChecked(m_selected == tile->profile().code);
    const MbtiProfile *profile = m_selected ? mbtiByCode(*m_selected) : nullptr;
    m_hintBox->setVisible(profile != nullptr);
    m_use->setEnabled(profile != nullptr);
    if (!profile)
        return;
    const MbtiFamilyColors colors = mbtiFamilyColors(profile->family);
    // HexArgb keeps the colours' alpha, which the plain name() would drop.
    m_hintBox->setStyleSheet(u"#MbtiHintBox { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
        colors.fill.name(QColor::HexArgb), colors.border.name(QColor::HexArgb)));
    styleText(m_hint, Pal::text(), 12);
    m_hint->setText(hintText(*profile));
}

QCoro::Task<std::optional<QString>> showMbtiPickerDialog(QWidget *parent, std::optional<QString> current)
{
    auto *dialog = new MbtiPickerDialog(std::move(current), parent);
    return awaitDialogResult(dialog, parent, dialog->useButton());
}
