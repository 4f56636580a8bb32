#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

// The play control of one recorded audio file: a capsule holding a round
// play/pause button, a thin progress bar and the time ("mm:ss": the length
// while idle, the position while playing). A click plays the file through
// the speech service's file player or stops it; starting another pill stops
// this one, and a destroyed pill stops its own playback. A file that cannot
// be played just ends the playing state. Only the latest click's request
// may end the playing state: the end of an older one is ignored.
class AudioPlayPill : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // audio: a bare file name in the audio folder; durationMs: its length.
    // compact: 36 high with a 26 button and a 64-wide bar (else 40, 28, 76).
    AudioPlayPill(const QString &audio, qint64 durationMs, bool compact, QWidget *parent = nullptr);
    ~AudioPlayPill() override;

    bool isPlaying() const { return m_playing; }
    // The click: plays when idle, stops when playing.
    void toggle();

    // The label: whole minutes (at least two digits) and seconds (two
    // digits) joined by ":". Negative times read as 0.
    static QString clockText(qint64 ms);
    // The filled share of the bar: position / duration clamped to 0 … 1
    // (position / 1 for a duration of 0 or less).
    static double progressFraction(qint64 positionMs, qint64 durationMs);

    // The time's face: 13.5 logical pixels (13 when compact). Its digits
    // are laid out at one width, so the label keeps its width as it counts.
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void rebuild() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _play(int token);
    QCoro::Task<> _stop(int token);
    // Back to idle when token is still the latest click's.
    void _settle(int token);
    void _onOtherStarted();

    QString m_audio;
    qint64 m_durationMs = 0;
    bool m_compact = true;
    bool m_playing = false;
    qint64 m_positionMs = 0;
    int m_toggleToken = 0;
};
