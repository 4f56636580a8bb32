/*
 * Keeps two constant colour sets and one process-wide brightness that selects between them. Each
 * colour getter goes through current(), directly or by way of another getter, so a switch takes
 * effect at the next call, while QColor values already handed out keep their old colour. A new
 * colour needs a field in Palette, a value in both sets and a getter.
 */
#include "app/ui/theme/pal.h"

namespace {

// One colour set; all colours are opaque RGB.
struct Palette {
    // The sets below name their fields with designated initializers, which must follow this
    // declaration order. A field left out of a set becomes zero, which the getters would show as
    // opaque black.
    QRgb page;
    QRgb card;
    QRgb cardAlt;
    QRgb sheet;
    QRgb text;
    QRgb textStrong;
    QRgb meta;
    QRgb dim;
    QRgb accent;
    QRgb accentText;
    QRgb accentTint;
    QRgb gold;
    QRgb goldText;
    QRgb link;
    QRgb rule;
    QRgb border;
    QRgb inputBg;
    QRgb popupBg;
    QRgb handleBar;
    QRgb marker;
    QRgb danger;
    QRgb dangerBg;
    QRgb codeBg;
    QRgb codeText;
    QRgb codeKey;
    QRgb codeString;
    QRgb codeNum;
    QRgb codeComment;
};

constexpr Palette kLight{
    .page = 0xFFF5F5F8,
    .card = 0xFFFFFFFF,
    .cardAlt = 0xFFEBEBF0,
    .sheet = 0xFFFFFFFF,
    .text = 0xFF23232A,
    .textStrong = 0xFF111116,
    .meta = 0xFF646474,
    .dim = 0xFF9494A3,
    .accent = 0xFF6D4AFF,
    .accentText = 0xFF5B3CE6,
    .accentTint = 0xFFEFEAFF,
    .gold = 0xFFC89220,
    .goldText = 0xFF9E6E0B,
    .link = 0xFF2B6CB0,
    .rule = 0xFFE2E2E8,
    .border = 0xFFD4D4DE,
    .inputBg = 0xFFEEEEF3,
    .popupBg = 0xFFFFFFFF,
    .handleBar = 0xFFC8C8D2,
    .marker = 0xFF6E6E7A,
    .danger = 0xFFD63B3E,
    .dangerBg = 0xFFFDECEC,
    .codeBg = 0xFFF0F0F5,
    .codeText = 0xFF2B2B34,
    .codeKey = 0xFF7C3AED,
    .codeString = 0xFF15803D,
    .codeNum = 0xFFB45309,
    .codeComment = 0xFF7A7A8C,
};

// Here the raised surfaces get lighter than the page, from 0xFF0B0B0F through card 0xFF141419 to
// popupBg 0xFF23232B. In the light set cardAlt goes the other way and is darker than the page, so
// code should not assume a fixed direction between two surfaces.
constexpr Palette kDark{
    .page = 0xFF0B0B0F,
    .card = 0xFF141419,
    .cardAlt = 0xFF1B1B22,
    .sheet = 0xFF121217,
    .text = 0xFFE4E4E9,
    .textStrong = 0xFFF5F5F8,
    .meta = 0xFF828290,
    .dim = 0xFF555562,
    .accent = 0xFF7C5CFF,
    .accentText = 0xFFA78BFA,
    .accentTint = 0xFF242038,
    .gold = 0xFFD9A93F,
    .goldText = 0xFFE8C15C,
    .link = 0xFF7AA7F7,
    .rule = 0xFF25252E,
    .border = 0xFF2C2C36,
    .inputBg = 0xFF16161C,
    .popupBg = 0xFF23232B,
    .handleBar = 0xFF3A3A44,
    .marker = 0xFFA6A6AC,
    .danger = 0xFFE08585,
    .dangerBg = 0xFF3A2323,
    .codeBg = 0xFF17171D,
    .codeText = 0xFFC8C8CE,
    .codeKey = 0xFFC792EA,
    .codeString = 0xFF7DD3A8,
    .codeNum = 0xFFD9A05B,
    .codeComment = 0xFF7A7A88,
};

// The initial value is a constant, so it is in place before any dynamic initialization and a
// getter called that early already works. There is no lock around it.
Brightness g_brightness = Brightness::Dark;

// The reference is to one of the two constants and stays valid, but it does not follow a later
// switch; the getters therefore call this anew each time.
const Palette &current()
{
    return g_brightness == Brightness::Light ? kLight : kDark;
}

} // namespace

Brightness Pal::brightness()
{
    return g_brightness;
}
// Only stores the value and notifies nobody. ScopedBrightness relies on that to switch back and
// forth without a repaint; a lasting change needs its own refresh of palettes and views.
void Pal::setBrightness(Brightness brightness)
{
    g_brightness = brightness;
}
bool Pal::isLight()
{
    return g_brightness == Brightness::Light;
}

// fromRgb ignores the alpha byte and gives an opaque colour: 0xFFF5F5F8 becomes red 245, green
// 245, blue 248. Translucency has to be set on the returned QColor, for example with withOpacity.
QColor Pal::page()
{
    return QColor::fromRgb(current().page);
}
QColor Pal::card()
{
    return QColor::fromRgb(current().card);
}
QColor Pal::cardAlt()
{
    return QColor::fromRgb(current().cardAlt);
}
QColor Pal::sheet()
{
    return QColor::fromRgb(current().sheet);
}
QColor Pal::text()
{
    return QColor::fromRgb(current().text);
}
QColor Pal::textStrong()
{
    return QColor::fromRgb(current().textStrong);
}
QColor Pal::meta()
{
    return QColor::fromRgb(current().meta);
}
QColor Pal::dim()
{
    return QColor::fromRgb(current().dim);
}
QColor Pal::accent()
{
    return QColor::fromRgb(current().accent);
}
// Moves away from the page compared with accent(): darker under Light (0xFF5B3CE6 against
// 0xFF6D4AFF), lighter under Dark (0xFFA78BFA against 0xFF7C5CFF).
QColor Pal::accentText()
{
    return QColor::fromRgb(current().accentText);
}
QColor Pal::accentTint()
{
    return QColor::fromRgb(current().accentTint);
}
QColor Pal::gold()
{
    return QColor::fromRgb(current().gold);
}
QColor Pal::goldText()
{
    return QColor::fromRgb(current().goldText);
}
QColor Pal::link()
{
    return QColor::fromRgb(current().link);
}
QColor Pal::rule()
{
    return QColor::fromRgb(current().rule);
}
QColor Pal::border()
{
    return QColor::fromRgb(current().border);
}
QColor Pal::inputBg()
{
    return QColor::fromRgb(current().inputBg);
}
QColor Pal::popupBg()
{
    return QColor::fromRgb(current().popupBg);
}
QColor Pal::handleBar()
{
    return QColor::fromRgb(current().handleBar);
}
QColor Pal::marker()
{
    return QColor::fromRgb(current().marker);
}
QColor Pal::danger()
{
    return QColor::fromRgb(current().danger);
}
QColor Pal::dangerBg()
{
    return QColor::fromRgb(current().dangerBg);
}
QColor Pal::codeBg()
{
    return QColor::fromRgb(current().codeBg);
}
QColor Pal::codeText()
{
    return QColor::fromRgb(current().codeText);
}
QColor Pal::codeKey()
{
    return QColor::fromRgb(current().codeKey);
}
QColor Pal::codeString()
{
    return QColor::fromRgb(current().codeString);
}
QColor Pal::codeNum()
{
    return QColor::fromRgb(current().codeNum);
}
QColor Pal::codeComment()
{
    return QColor::fromRgb(current().codeComment);
}

// Forwards instead of holding a value, so it cannot drift from accent(). The result is the violet
// accent, 0xFF6D4AFF under Light, not a green.
QColor Pal::green()
{
    return accent();
}
QColor Pal::greenText()
{
    return accentText();
}
