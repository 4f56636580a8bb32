/*
 * Shows a bar naming the speech packs that a model status reports as missing, and passes those
 * packs to a process-wide download callback when its button is pressed. New statuses, dismissal
 * and restyling all end in refresh(), the one place that decides whether the bar is visible and
 * what it says. The callback is shared by all banners, while the status and the dismissal belong
 * to each banner.
 */
#include "app/ui/model_banner.h"

#include "app/common/tr.h"
#include "app/ui/pal.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace {

// A function-local static is built on first use, so the queue can be installed or read before any
// banner exists and without depending on the initialisation order of globals.
ModelBanner::DownloadQueue &downloadQueue()
{
    static ModelBanner::DownloadQueue queue;
    return queue;
}

// A download glyph: an arrow into a tray.
class DownloadGlyph : public QWidget {
public:
    DownloadGlyph() { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Pal::accentText(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 10));
        painter.drawPolyline(QPolygonF({QPointF(4.8, 7), QPointF(8, 10.2), QPointF(11.2, 7)}));
        QPainterPath tray;
        tray.moveTo(2.5, 10.5);
        tray.lineTo(2.5, 13.5);
        tray.lineTo(13.5, 13.5);
        tray.lineTo(13.5, 10.5);
        painter.drawPath(tray);
    }
};

// The close button's cross, drawn: no face of the interface font has the
// character, and looking for one in every installed face costs the first
// screen more than the whole banner.
QIcon crossIcon(const QColor &color)
{
    constexpr int side = 12;
    constexpr qreal scale = 2; // sharp on screens of twice the density
    QPixmap pixmap(int(side * scale), int(side * scale));
    // The ratio has to be set before the painter opens: the pixmap has 24 x 24 pixels, but drawing
    // then uses 12 x 12 logical units, which the coordinates below assume.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 2.5), QPointF(side - 2.5, side - 2.5));
    painter.drawLine(QPointF(side - 2.5, 2.5), QPointF(2.5, side - 2.5));
    return QIcon(pixmap);
}

} // namespace

void ModelBanner::setDownloadQueue(DownloadQueue queue)
{
    // Banners that already exist are not told; their download button follows at their next
    // refresh().
    downloadQueue() = std::move(queue);
}

ModelBanner::ModelBanner(std::function<void()> onInstalled, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_onInstalled(std::move(onInstalled))
    , m_compact(compact)
    , m_icon(new DownloadGlyph())
    , m_text(new QLabel())
    , m_download(new QPushButton())
    , m_close(new QToolButton())
{
    setObjectName(QStringLiteral("ModelBanner"));
    // A QWidget subclass paints the background and border from a style sheet only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground, true);

    m_text->setObjectName(QStringLiteral("modelBannerText"));
    m_text->setTextFormat(Qt::PlainText);
    // Ignoring the text's width hint lets the bar become narrower than its message instead of
    // forcing a minimum width on the window.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_download->setObjectName(QStringLiteral("modelBannerDownload"));
    m_download->setCursor(Qt::PointingHandCursor);
    m_close->setObjectName(QStringLiteral("modelBannerClose"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoRaise(true);

    auto *row = new QHBoxLayout(this);
    const int side = m_compact ? 14 : 20;
    // The right inset is 6 smaller than the left, 14 against 20 or 8 against 14 when compact; the
    // close button's own 6px side padding makes up the difference.
    row->setContentsMargins(side, 6, side - 6, 6);
    row->setSpacing(10);
    // The children were created without a parent; adding them to this widget's layout makes the
    // banner their owner.
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    row->addWidget(m_download);
    row->addWidget(m_close);

    connect(m_download, &QPushButton::clicked, this, [this] {
        // The queue and the status are read at the click, so the packs handed over match the
        // latest status and not the one from construction.
        if (m_status && downloadQueue())
            downloadQueue()(missingPacks(*m_status));
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Nothing here clears this flag again, so a closed banner stays hidden even when a later
        // status still lists missing packs.
        m_dismissed = true;
        refresh();
    });
    // Comes last because rebuild() touches all the child widgets. With no status yet, its
    // refresh() also leaves the bar hidden.
    rebuild();
}

void ModelBanner::setModelStatus(const std::optional<ModelStatus> &status)
{
    m_status = status;
    refresh();
}

QList<ModelPack> ModelBanner::missingPacks(const ModelStatus &status)
{
    QList<ModelPack> packs;
    // The synthesis model and its lexicon belong to one pack, so Tts is added once even when both
    // are missing.
    if (!status.ttsReady || !status.lexiconReady)
        packs.append(ModelPack::Tts);
    if (!status.asrReady)
        packs.append(ModelPack::Asr);
    return packs;
}

QString ModelBanner::missingText(const QList<ModelPack> &packs)
{
    const bool tts = packs.contains(ModelPack::Tts);
    const bool asr = packs.contains(ModelPack::Asr);
    if (tts && asr)
        return trPair(QString::fromUtf8("离线语音模型未下载（语音输入 / 朗读）"),
                      QStringLiteral("Offline voice models not downloaded (ASR & TTS)"));
    if (asr)
        return trPair(QString::fromUtf8("语音识别模型未下载（约 529 MB）"),
                      QStringLiteral("Speech recognition model not downloaded (~529 MB)"));
    // Reached for every list without Asr, an empty one included, so callers must rule out the
    // empty list first as refresh() does.
    return trPair(QString::fromUtf8("离线朗读模型未下载（约 21 MB）"),
                  QStringLiteral("Offline TTS model not downloaded (~21 MB)"));
}

void ModelBanner::rebuild()
{
    // The colours are written into the sheet as text, so a palette change shows only after the
    // sheet is built again. The arguments fill %1 to %5 in order.
    setStyleSheet(QStringLiteral("QWidget#ModelBanner { background: %1; border-bottom: 1px solid %2; }"
                                 "QLabel#modelBannerText { color: %3; font-size: 13px; background: transparent; }"
                                 "QPushButton#modelBannerDownload { color: #ffffff; background: %4; border: none;"
                                 " border-radius: 6px; padding: 4px 14px; font-size: 12px; font-weight: 600; }"
                                 "QToolButton#modelBannerClose { background: transparent; border: none;"
                                 " border-radius: 6px; padding: 2px 6px; }"
                                 "QToolButton#modelBannerClose:hover { background: %5; }")
                      .arg(Pal::accentTint().name(), Pal::rule().name(), Pal::text().name(), Pal::accent().name(),
                           Pal::cardAlt().name()));
    m_download->setText(trPair(QString::fromUtf8("下载"), QStringLiteral("Download")));
    m_close->setToolTip(trPair(QString::fromUtf8("稍后再说"), QStringLiteral("Dismiss")));
    m_close->setIcon(crossIcon(Pal::meta()));
    m_close->setIconSize(QSize(12, 12));
    // The glyph reads its colour from the palette while painting, so a repaint is enough; the
    // cross is a finished pixmap and has to be drawn anew.
    m_icon->update();
    refresh();
}

void ModelBanner::refresh()
{
    // An unknown status counts as nothing missing, so the bar does not flash up before the first
    // status arrives.
    const QList<ModelPack> missing = m_status ? missingPacks(*m_status) : QList<ModelPack>();
    const bool show = !m_dismissed && !missing.isEmpty();
    if (show) {
        m_text->setText(missingText(missing));
        m_download->setVisible(bool(downloadQueue()));
    }
    setVisible(show);
}
