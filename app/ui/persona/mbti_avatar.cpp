/*
 * Draws a persona's picture in a coloured rounded frame, loading it by persona code through a
 * process-wide cache. The widget's paintEvent() only forwards to the static paint(), so other
 * painting code can draw the same avatar without creating a widget.
 */
#include "app/ui/persona/mbti_avatar.h"

#include "app/common/library_folder.h"
#include "app/ui/persona/mbti_family_colors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

QString mbtiAvatarPath(const QString &code)
{
    return appAssetPath(QStringLiteral("mbti/") + code.trimmed().toLower() + QStringLiteral(".png"));
}

QPixmap mbtiAvatarPicture(const QString &code)
{
    // Sixteen small pictures at most: kept for the life of the process so
    // that an animated stage never reads a file while it draws.
    static QHash<QString, QPixmap> pictures;
    // The key is normalised like the file name, so " INTJ" and "intj" share one entry.
    const QString key = code.trimmed().toLower();
    auto found = pictures.constFind(key);
    // A failed load is stored as a null pixmap too, so a missing file is tried only once per
    // process.
    if (found == pictures.constEnd())
        found = pictures.insert(key, QPixmap(mbtiAvatarPath(key)));
    return *found;
}

MbtiAvatar::MbtiAvatar(MbtiProfile profile, int size, QWidget *parent)
    : QWidget(parent)
    , m_profile(std::move(profile))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget that holds the avatar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MbtiAvatar::setProfile(const MbtiProfile &profile)
{
    m_profile = profile;
    update();
}

void MbtiAvatar::paint(QPainter &painter, const QRectF &box, const MbtiProfile &profile)
{
    const double size = box.width();
    const MbtiFamilyColors colors = mbtiFamilyColors(profile.family);
    const double radius = 0.24 * size;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // Half a unit of inset keeps the 1 wide border, centred on this path, inside the box. A box of
    // 50 gives radius 12 and a picture inset of 2.
    frame.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(frame, colors.fill);
    const QPixmap picture = mbtiAvatarPicture(profile.code);
    if (!picture.isNull()) {
        painter.setClipPath(frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double inset = 0.04 * size;
        painter.drawPixmap(box.adjusted(inset, inset, -inset, -inset), picture, QRectF(picture.rect()));
        // The border straddles the clip path, so with the clip still on its outer half would be
        // cut away.
        painter.setClipping(false);
    }
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    painter.restore();
}

void MbtiAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_profile);
}
