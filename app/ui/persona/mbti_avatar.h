#pragma once

#include "app/data/memory/mbti.h"

#include <QPixmap>
#include <QWidget>

// The file of a persona's picture: "mbti/" + the code in lower case +
// ".png" among the application's assets.
QString mbtiAvatarPath(const QString &code);
// The persona's picture at its file, read once per process and kept; a null
// pixmap when the file is missing or unreadable.
QPixmap mbtiAvatarPicture(const QString &code);

// A persona's picture in a rounded frame of its family's colours: a square of
// side size, corner radius 0.24 x size, the picture inset by 0.04 x size and
// clipped to the frame. Without a picture the frame stays empty.
class MbtiAvatar : public QWidget {
    Q_OBJECT
public:
    MbtiAvatar(MbtiProfile profile, int size, QWidget *parent = nullptr);

    const MbtiProfile &profile() const { return m_profile; }
    void setProfile(const MbtiProfile &profile);

    // Draws the framed picture into box (a square) on painter.
    static void paint(QPainter &painter, const QRectF &box, const MbtiProfile &profile);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MbtiProfile m_profile;
};
