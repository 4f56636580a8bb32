/*
 * Shows the state of the speech packs as one bar and turns presses on it into calls on the model
 * downloader. _refresh() asks bar() which bar applies, keeps the answer in m_bar and sets the
 * widgets from it; the two button handlers then act on m_bar, so a press concerns the bar that was
 * drawn. The downloader's changed signal, a new status, a dismissal and a theme rebuild all end in
 * _refresh(). Handlers that only call the downloader do not redraw; they leave that to the changed
 * signal.
 */
#include "app/ui/speech/model_banner.h"

#include "app/common/tr.h"
#include "app/engine/models/model_downloader.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/theme/pal.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <cmath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QToolButton>

namespace {

// A download glyph (an arrow into a tray), or an error glyph (an
// exclamation mark in a circle).
class BannerGlyph : public QWidget {
public:
    // paintEvent() uses fixed coordinates written for this size, so a change here means redrawing
    // both glyphs.
    BannerGlyph() { setFixedSize(16, 16); }
    void setError(bool error)
    {
        m_error = error;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_error) {
            painter.setPen(QPen(Pal::danger(), 1.5));
            // The circle spans 1.75 to 14.25 on both axes, which centres it on 8, the x of the
            // stroke and the dot below.
            painter.drawEllipse(QRectF(1.75, 1.75, 12.5, 12.5));
            painter.setPen(QPen(Pal::danger(), 1.7, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(8, 4.8), QPointF(8, 8.8));
            // A single point shows as a round dot only because the pen set above has a round cap.
            painter.drawPoint(QPointF(8, 11.3));
            return;
        }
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

private:
    bool m_error = false;
};

// The close button's cross, drawn: no face of the interface font has the
// character, and looking for one in every installed face costs the first
// screen more than the whole banner.
QIcon crossIcon(const QColor &color)
{
    constexpr int side = 12;
    constexpr qreal scale = 2; // sharp on screens of twice the density
    // Gives 24 by 24 real pixels for an icon of 12 by 12 logical units.
    QPixmap pixmap(int(side * scale), int(side * scale));
    // Must come before the painter opens: from then on coordinates are logical, so the strokes run
    // from 2.5 to 9.5 on a side of 12 and not into a quarter of the pixmap.
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap has undefined contents; without the fill the cross could sit on leftover
    // pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 2.5), QPointF(side - 2.5, side - 2.5));
    painter.drawLine(QPointF(side - 2.5, 2.5), QPointF(2.5, side - 2.5));
    return QIcon(pixmap);
}

} // namespace

ModelBanner::ModelBanner(std::function<void()> onInstalled, bool compact, QWidget *parent, ModelDownloader *downloader)
    : QWidget(parent)
    , m_downloader(downloader ? downloader : &ModelDownloader::instance())
    , m_onInstalled(std::move(onInstalled))
    , m_compact(compact)
    , m_icon(new BannerGlyph())
    , m_spinner(new ProgressRing(14))
    , m_text(new QLabel())
    , m_action(new QPushButton())
    , m_close(new QToolButton())
    , m_progress(new QProgressBar())
{
    setObjectName(QStringLiteral("ModelBanner"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the tint and the bottom rule from rebuild() would not show.
    setAttribute(Qt::WA_StyledBackground, true);

    m_text->setObjectName(QStringLiteral("modelBannerText"));
    // Failure reasons and entry names end up in this label, so markup characters in them must show
    // as they are.
    m_text->setTextFormat(Qt::PlainText);
    // With the width hint ignored, a long line is cut instead of forcing the host wider; the
    // stretch of 1 in the row gives the label whatever room is left.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_action->setObjectName(QStringLiteral("modelBannerDownload"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_close->setObjectName(QStringLiteral("modelBannerClose"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoRaise(true);
    m_progress->setObjectName(QStringLiteral("modelBannerProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout();
    const int side = m_compact ? 14 : 20;
    // The right inset is 6 less because the close button has 6 px of side padding in the style
    // sheet: 20 becomes 14, and 14 becomes 8 when compact, so the cross keeps the same distance
    // from the edge as the icon.
    row->setContentsMargins(side, 6, side - 6, 6);
    row->setSpacing(10);
    row->addWidget(m_icon);
    row->addWidget(m_spinner);
    row->addWidget(m_text, 1);
    row->addWidget(m_action);
    row->addWidget(m_close);
    // The row's widgets were made without a parent; adding the row to this widget's own layout
    // makes them its children, and so deletes them with it.
    column->addLayout(row);
    column->addWidget(m_progress);

    connect(m_action, &QPushButton::clicked, this, &ModelBanner::_onAction);
    connect(m_close, &QToolButton::clicked, this, &ModelBanner::_onClose);
    connect(m_downloader, &ModelDownloader::changed, this, &ModelBanner::_onDownloaderChanged);
    // Comes last, since it styles the finished widgets and then fills them through _refresh().
    rebuild();
}

// Without a status, neither the missing-packs bar nor the folder bar can appear. A new status does
// not undo an earlier dismissal.
void ModelBanner::setModelStatus(const std::optional<ModelStatus> &status)
{
    m_status = status;
    _refresh();
}

// Worked out afresh on each call from the downloader's present states, while m_bar holds the
// result of the last _refresh().
ModelBannerBar ModelBanner::bar() const
{
    return chooseModelBannerBar([this](ModelPack pack) { return m_downloader->stateOf(pack); }, m_status,
                                m_dismissed);
}

// Detects the step into Done by comparing each pack with m_installedSeen. That set starts empty
// and is filled only here, so a pack that was Done before the banner existed counts as new at the
// first signal.
void ModelBanner::_onDownloaderChanged()
{
    bool newlyInstalled = false;
    for (const ModelPack pack : allModelPacks) {
        const PackDownloadState state = m_downloader->stateOf(pack);
        if (state.phase == DownloadPhase::Done) {
            // The second operand keeps an earlier pack's true when this one was already seen; two
            // packs finishing together still give one callback.
            newlyInstalled = !m_installedSeen.contains(pack) || newlyInstalled;
            m_installedSeen.insert(pack);
        } else {
            // Forgetting a pack that has left Done lets a later reinstall report itself again.
            m_installedSeen.remove(pack);
        }
        // Activity or a failure lifts the dismissal, so the missing-packs bar may return once the
        // download is over.
        if (state.isBusy() || state.phase == DownloadPhase::Error)
            m_dismissed = false;
    }
    // Runs before _refresh(), so a status the host sets during the call already counts in the bar
    // drawn below.
    if (newlyInstalled && m_onInstalled)
        m_onInstalled();
    _refresh();
}

void ModelBanner::_onAction()
{
    switch (m_bar.kind) {
    case ModelBannerBar::Kind::Missing:
        // The whole missing list is queued, so one press covers both packs when both are absent.
        m_downloader->downloadQueue(m_bar.missing);
        break;
    case ModelBannerBar::Kind::Failed:
    case ModelBannerBar::Kind::Cancelled:
        m_downloader->download(m_bar.pack);
        break;
    case ModelBannerBar::Kind::Downloading:
        m_downloader->cancel(m_bar.pack);
        break;
    case ModelBannerBar::Kind::Skipped:
        _showSkipped(m_bar.pack);
        break;
    // Nothing to do: _refresh() hides the button for a folder problem and the whole bar for None.
    case ModelBannerBar::Kind::FolderProblem:
    case ModelBannerBar::Kind::None:
        break;
    }
}

// The bars that come from a pack's own state are closed by changing that state in the downloader;
// m_dismissed would not hide them, as chooseModelBannerBar() consults it only for the folder and
// missing bars.
void ModelBanner::_onClose()
{
    switch (m_bar.kind) {
    case ModelBannerBar::Kind::Failed:
        m_downloader->cancel(m_bar.pack);
        return;
    case ModelBannerBar::Kind::Cancelled:
        m_downloader->clearCancelledNote(m_bar.pack);
        return;
    case ModelBannerBar::Kind::Skipped:
        m_downloader->clearSkippedNote(m_bar.pack);
        return;
    // In practice the missing-packs and folder bars: the close button is hidden while downloading,
    // and None has no visible bar.
    default:
        m_dismissed = true;
        _refresh();
    }
}

QCoro::Task<> ModelBanner::_showSkipped(ModelPack pack)
{
    // Taken before the wait, because the banner can be destroyed while the dialog is open;
    // m_downloader is a member and may be read afterwards only if the banner still exists.
    const QPointer<ModelBanner> self(this);
    const PackDownloadState state = m_downloader->stateOf(pack);
    ConfirmDialogSpec spec;
    spec.title = skippedEntriesText(pack, state);
    spec.body = trPair(QStringLiteral("这些条目没有写入模型目录：\n"),
                       QStringLiteral("These entries were not written to the models folder:\n")) +
                skippedEntriesDetails(state);
    spec.actionText = trPair(QStringLiteral("知道了"), QStringLiteral("Got It"));
    spec.cancelText = trPair(QStringLiteral("关闭"), QStringLiteral("Close"));
    // False leaves the note in place, so the bar stays and the details can be opened again.
    const bool seen = co_await showConfirmDialog(this, spec);
    if (seen && self)
        m_downloader->clearSkippedNote(pack);
}

// Reads the palette at the time of the call, so it has to run again after a theme change for the
// new colours to appear.
void ModelBanner::rebuild()
{
    // The selectors match the object names given in the constructor, and plain matches the
    // property set in _refresh(). The accent, %4, serves three times: as the filled button's
    // ground, the plain button's text and the progress chunk.
    setStyleSheet(QStringLiteral("QWidget#ModelBanner { background: %1; border-bottom: 1px solid %2; }"
                                 "QLabel#modelBannerText { color: %3; font-size: 13px; background: transparent; }"
                                 "QPushButton#modelBannerDownload { color: #ffffff; background: %4; border: none;"
                                 " border-radius: 6px; padding: 4px 14px; font-size: 12px; font-weight: 600; }"
                                 "QPushButton#modelBannerDownload[plain=\"true\"] { color: %4; background: transparent; }"
                                 "QToolButton#modelBannerClose { background: transparent; border: none;"
                                 " border-radius: 6px; padding: 2px 6px; }"
                                 "QToolButton#modelBannerClose:hover { background: %5; }"
                                 "QProgressBar#modelBannerProgress { background: %6; border: none; }"
                                 "QProgressBar#modelBannerProgress::chunk { background: %4; }")
                      .arg(Pal::accentTint().name(), Pal::rule().name(), Pal::text().name(), Pal::accent().name(),
                           Pal::cardAlt().name(), Pal::handleBar().name()));
    // The colour is baked into the pixmap, so the icon must be made anew; the glyph reads the
    // palette while painting and needs only an update.
    m_close->setIcon(crossIcon(Pal::meta()));
    m_close->setIconSize(QSize(12, 12));
    m_icon->update();
    _refresh();
}

void ModelBanner::_refresh()
{
    // Stored before anything is drawn, since _onAction() and _onClose() decide by m_bar.
    m_bar = bar();
    using Kind = ModelBannerBar::Kind;
    setVisible(m_bar.kind != Kind::None);
    if (m_bar.kind == Kind::None)
        return;
    // Matters only for the bars about one pack; the missing and folder bars do not use it.
    const PackDownloadState state = m_downloader->stateOf(m_bar.pack);
    const bool downloading = m_bar.kind == Kind::Downloading;
    // The header knows m_icon only as a QWidget because BannerGlyph is local to this file. The
    // cast holds as long as the constructor puts a BannerGlyph there.
    static_cast<BannerGlyph *>(m_icon)->setError(m_bar.kind == Kind::Failed || m_bar.kind == Kind::FolderProblem);
    m_icon->setVisible(!downloading);
    m_spinner->setVisible(downloading);
    m_progress->setVisible(downloading);
    m_close->setVisible(!downloading);
    // Nothing to press for a folder problem: the user mends the folder.
    m_action->setVisible(m_bar.kind != Kind::FolderProblem);
    m_action->setProperty("plain", m_bar.kind != Kind::Missing);
    // Style sheet rules that select on a property are not applied again when it changes;
    // unpolishing and polishing makes the button switch between filled and plain.
    m_action->style()->unpolish(m_action);
    m_action->style()->polish(m_action);
    switch (m_bar.kind) {
    case Kind::Missing:
        m_text->setText(missingPacksText(m_bar.missing));
        m_action->setText(trPair(QStringLiteral("下载"), QStringLiteral("Download")));
        m_close->setToolTip(trPair(QStringLiteral("稍后再说"), QStringLiteral("Dismiss")));
        break;
    case Kind::Failed:
        m_text->setText(failedPackText(m_bar.pack, state));
        m_action->setText(L10n::retry());
        // Cleared because the button may still carry the tip of a bar shown earlier.
        m_close->setToolTip(QString());
        break;
    case Kind::Cancelled:
        m_text->setText(cancelledPackText(m_bar.pack));
        m_action->setText(L10n::retry());
        m_close->setToolTip(QString());
        break;
    case Kind::Skipped:
        m_text->setText(skippedEntriesText(m_bar.pack, state));
        m_action->setText(trPair(QStringLiteral("详情"), QStringLiteral("Details")));
        m_close->setToolTip(trPair(QStringLiteral("知道了"), QStringLiteral("Got It")));
        break;
    case Kind::FolderProblem:
        // m_status has a value here: the folder bar is chosen only from a present status, and
        // m_bar was computed from this one at the top of the method.
        m_text->setText(modelsFolderProblemText(m_status->folderProblem.value_or(QString())));
        m_close->setToolTip(trPair(QStringLiteral("稍后再说"), QStringLiteral("Dismiss")));
        break;
    case Kind::Downloading: {
        m_text->setText(downloadingPackText(m_bar.pack, state));
        m_action->setText(trPair(QStringLiteral("取消"), QStringLiteral("Cancel")));
        const std::optional<double> progress = state.progress();
        // Counts in thousandths, so 0.4567 becomes 457. Unpacking, or a download without a known
        // fraction, takes the busy branch instead.
        if (state.phase == DownloadPhase::Downloading && progress) {
            // The range goes first: a QProgressBar starts at 0 to 100 and ignores a value outside
            // its range.
            m_progress->setRange(0, 1000);
            m_progress->setValue(int(std::lround(*progress * 1000)));
        } else {
            m_progress->setRange(0, 0); // moving, without a value
        }
        break;
    }
    case Kind::None:
        break;
    }
    // The line is cut when it is too long; the whole of it (a failure's
    // reason above all, the entries left out) stays one hover away.
    m_text->setToolTip(m_bar.kind == Kind::Skipped ? m_text->text() + u'\n' + skippedEntriesDetails(state)
                                                   : m_text->text());
}
