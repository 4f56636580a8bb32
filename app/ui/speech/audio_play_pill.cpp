/*
 * Paints the pill and drives the playback of its recording through coroutines. Each click takes a
 * new number from m_toggleToken and hands it to _play() or _stop(); when that coroutine ends,
 * _settle() returns the pill to idle only if no later click has come. A notifier shared by the
 * whole process names the playing pill, and a change of it sends a pill that lost its place back
 * to idle. The voice service is shared as well, so position reports reach every pill and count
 * only for the playing one.
 */
#include "app/ui/speech/audio_play_pill.h"

#include "app/common/bare_file_name.h"
#include "app/common/log_categories.h"
#include "app/data/store/notes_db.h"
#include "app/ui/speech/fixed_digit_text.h"
#include "app/ui/theme/pal.h"
#include "app/common/value_notifier.h"
#include "app/voice/voice_service.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace {

constexpr int _gap = 10;
constexpr int _barHeight = 3;
constexpr int _rightPadding = 14;

// Measures in logical pixels; label is the font size of the time.
struct PillSize {
    int height;
    int button;
    int bar;
    double label;
};

PillSize _size(bool compact)
{
    return compact ? PillSize{36, 26, 64, 13} : PillSize{40, 28, 76, 13.5};
}

// The pill that is playing, shared by every pill of the process.
ValueNotifier<const AudioPlayPill *> &_playingToken()
{
    // Never deleted, so pills destroyed late in the shutdown can still reach it. The pointer it
    // holds is only compared, not followed.
    static auto *token = new ValueNotifier<const AudioPlayPill *>(nullptr);
    return *token;
}

} // namespace

AudioPlayPill::AudioPlayPill(const QString &audio, qint64 durationMs, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_audio(audio)
    , m_durationMs(durationMs)
    , m_compact(compact)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&VoiceService::instance(), &VoiceService::playbackPosition, this, [this](qint64 ms) {
        if (!m_playing)
            return;
        m_positionMs = ms;
        update();
    });
    connect(&_playingToken(), &ValueNotifierBase::changed, this, &AudioPlayPill::_onOtherStarted);
}

AudioPlayPill::~AudioPlayPill()
{
    // An idle pill must leave the service alone: the playback running there may be another pill's.
    if (!m_playing)
        return;
    // Keeps the shared notifier from naming a destroyed pill.
    if (_playingToken().value() == this)
        _playingToken().setValue(nullptr);
    // A QCoro task starts running when it is called, so the stop gets going although nothing
    // awaits it here.
    VoiceService::instance().stopPlayback();
}

void AudioPlayPill::toggle()
{
    // Stops count as clicks too. If click 1 plays and click 2 stops, the end of the playback
    // arrives with 1, no longer matches 2 and is ignored; the stop settles the pill.
    const int token = ++m_toggleToken;
    if (m_playing) {
        _stop(token);
        return;
    }
    if (!isBareFileName(m_audio)) {
        _settle(token);
        return;
    }
    // The state is complete before the pill is announced, because the announcement comes back to
    // this pill as well. It also turns the previous pill idle before the new file starts.
    m_playing = true;
    m_positionMs = 0;
    update();
    _playingToken().setValue(this);
    _play(token);
}

QCoro::Task<> AudioPlayPill::_play(int token)
{
    // The pill may be destroyed while the coroutine waits, so afterwards members are reached only
    // through self.
    QPointer<AudioPlayPill> self(this);
    try {
        QCoro::Task<> playing = VoiceService::instance().playFile(NotesDb::instance().audioPath(m_audio));
        co_await std::move(playing);
    } catch (const std::exception &error) {
        // A file that cannot be played just ends the playing state.
        qCInfo(lcVoice) << "a recording could not be played:" << error.what();
    }
    // Reached after a normal end and after a caught failure alike.
    if (self)
        self->_settle(token);
}

QCoro::Task<> AudioPlayPill::_stop(int token)
{
    QPointer<AudioPlayPill> self(this);
    QCoro::Task<> stopping = VoiceService::instance().stopPlayback();
    co_await std::move(stopping);
    if (self)
        self->_settle(token);
}

void AudioPlayPill::_settle(int token)
{
    if (token != m_toggleToken)
        return;
    m_playing = false;
    m_positionMs = 0;
    // Another pill may have taken over meanwhile, and its entry must stay. m_playing is already
    // false here, so the change this sets off does nothing in _onOtherStarted().
    if (_playingToken().value() == this)
        _playingToken().setValue(nullptr);
    update();
}

void AudioPlayPill::_onOtherStarted()
{
    // Resets only what this pill shows; the service is not stopped, as its playback now belongs to
    // the pill that took over. The token stays too, so a late _settle() may still run and finds
    // the pill idle.
    if (!m_playing || _playingToken().value() == this)
        return;
    m_playing = false;
    m_positionMs = 0;
    update();
}

QString AudioPlayPill::clockText(qint64 ms)
{
    // 65400 ms gives 65 whole seconds and "01:05". Two is only the least number of digits, so 100
    // minutes read "100:00".
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double AudioPlayPill::progressFraction(qint64 positionMs, qint64 durationMs)
{
    return std::clamp(double(positionMs) / double(durationMs > 0 ? durationMs : 1), 0.0, 1.0);
}

QFont AudioPlayPill::labelFont() const
{
    // Sizes are logical pixels; the half pixel of the normal size is kept.
    QFont font = this->font();
    // setPixelSize() takes whole pixels only, so the size is converted to points: 13.5 pixels at
    // 96 dpi are 10.125 points.
    font.setPointSizeF(_size(m_compact).label * 72.0 / logicalDpiY());
    return font;
}

QSize AudioPlayPill::sizeHint() const
{
    const PillSize size = _size(m_compact);
    const int padding = (size.height - size.button) / 2;
    // Measured with the length and rounded up so the time is not cut off. A position with as many
    // digits takes the same width. Compact, everything but the label adds up to 5 + 26 + 10 + 64 +
    // 10 + 14 = 129.
    const int label = int(std::ceil(FixedDigitText(labelFont()).width(clockText(m_durationMs))));
    return {padding + size.button + _gap + size.bar + _gap + label + _rightPadding, size.height};
}

void AudioPlayPill::paintEvent(QPaintEvent *)
{
    const PillSize size = _size(m_compact);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF capsule(0, 0, width(), size.height);
    painter.setBrush(Pal::cardAlt());
    painter.drawRoundedRect(capsule, size.height / 2.0, size.height / 2.0);

    const double padding = (size.height - size.button) / 2.0;
    const QRectF button(padding, padding, size.button, size.button);
    painter.setBrush(Pal::accent());
    painter.drawEllipse(button);

    // The icon fills 0.68 of the button.
    const double icon = size.button * 0.68;
    const QRectF glyph(button.center().x() - icon / 2, button.center().y() - icon / 2, icon, icon);
    painter.setBrush(Qt::white);
    if (m_playing) {
        // Across the icon the two pause bars cover 0.18 to 0.44 and 0.56 to 0.82, which leaves a
        // gap of 0.12 between them.
        const double bar = icon * 0.26;
        painter.drawRect(QRectF(glyph.left() + icon * 0.18, glyph.top() + icon * 0.15, bar, icon * 0.7));
        painter.drawRect(QRectF(glyph.right() - icon * 0.18 - bar, glyph.top() + icon * 0.15, bar, icon * 0.7));
    } else {
        QPainterPath triangle;
        triangle.moveTo(glyph.left() + icon * 0.3, glyph.top() + icon * 0.18);
        triangle.lineTo(glyph.left() + icon * 0.84, glyph.center().y());
        triangle.lineTo(glyph.left() + icon * 0.3, glyph.bottom() - icon * 0.18);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }

    const double barLeft = button.right() + _gap;
    const QRectF track(barLeft, (size.height - _barHeight) / 2.0, size.bar, _barHeight);
    painter.setBrush(Pal::handleBar());
    painter.drawRoundedRect(track, 1.5, 1.5);
    // Idle shows an empty track, and a fraction of 0 skips the fill altogether.
    const double fraction = m_playing ? progressFraction(m_positionMs, m_durationMs) : 0.0;
    if (fraction > 0) {
        painter.setBrush(Pal::accent());
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, _barHeight), 1.5, 1.5);
    }

    painter.setPen(m_playing ? Pal::accentText() : Pal::text());
    const QRectF label(track.right() + _gap, 0, width() - track.right() - _gap, size.height);
    FixedDigitText(labelFont()).draw(painter, label, clockText(m_playing ? m_positionMs : m_durationMs));
}

void AudioPlayPill::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class, which ignores the press and so passes it on to the
    // parent widget.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    toggle();
}
