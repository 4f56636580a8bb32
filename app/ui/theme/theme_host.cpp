#include "app/ui/theme/theme_host.h"

#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/build_theme.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/platform_appearance.h"
#include "app/ui/theme/rebuildable.h"
#include "app/ui/theme/theme_transition.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace {

// Depth-first, parents before children. Children are taken after the parent's
// rebuild and held weakly, since a rebuild may replace some of them.
void refresh(QWidget *widget)
{
    if (auto *view = dynamic_cast<Rebuildable *>(widget))
        view->rebuild();
    widget->update();
    QList<QPointer<QWidget>> children;
    for (QObject *child : widget->children()) {
        if (child->isWidgetType())
            children.append(static_cast<QWidget *>(child));
    }
    for (const QPointer<QWidget> &child : children) {
        if (child)
            refresh(child);
    }
}

} // namespace

ThemeHost::ThemeHost(const Builder &builder, QWidget *parent)
    : QWidget(parent)
{
    connect(&AppTheme::instance(), &ValueNotifierBase::changed, this, &ThemeHost::scheduleRebuild);
    connect(&AppLocale::instance(), &ValueNotifierBase::changed, this, &ThemeHost::scheduleRebuild);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::brightnessChanged, this, [this] {
        if (AppTheme::instance().value() == ThemeMode::System)
            scheduleRebuild();
    });
    qApp->installEventFilter(this);

    // The tree is built under the environment in force, and every view
    // styles itself as it is built: refreshing it now would style it twice.
    applyEnvironment();
    m_child = builder(AppTheme::instance().value());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

ThemeHost::~ThemeHost()
{
    qApp->removeEventFilter(this);
}

ThemeTransition *ThemeHost::transition() const
{
    return m_transition && !m_transition->isHidden() ? m_transition.data() : nullptr;
}

bool ThemeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::LocaleChange &&
        AppLocale::instance().value() == AppLanguage::System) {
        AppLocale::instance().syncWithPlatform(AppLocale::platformLocale());
        scheduleRebuild();
    }
    return QWidget::eventFilter(watched, event);
}

void ThemeHost::applyEnvironment()
{
    const Brightness brightness = AppTheme::resolveBrightness(PlatformAppearance::instance().brightness());
    Pal::setBrightness(brightness);
    m_shownBrightness = brightness;
    AppLocale::instance().syncWithPlatform();
    applyTheme(brightness);
}

// Changes arrive from inside signal handlers (a menu action, a D-Bus signal);
// the pass runs afterwards from the event loop, once for a burst of changes.
void ThemeHost::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &ThemeHost::rebuildTree, Qt::QueuedConnection);
}

void ThemeHost::rebuildTree()
{
    m_rebuildPending = false;
    const Brightness next = AppTheme::resolveBrightness(PlatformAppearance::instance().brightness());
    QPixmap before;
    if (next != m_shownBrightness && isVisible())
        before = pictureAsShown();
    applyEnvironment();
    refresh(this);
    if (!before.isNull()) {
        // A change during a fade starts from what was on screen, the old
        // fade included.
        delete m_transition;
        m_transition = new ThemeTransition(this, std::move(before));
    }
    Q_EMIT rebuilt();
}

QPixmap ThemeHost::pictureAsShown()
{
    // The mode has already moved on; views that read Pal while painting
    // must paint the picture in the colours still shown.
    const Brightness current = Pal::brightness();
    Pal::setBrightness(m_shownBrightness);
    QPixmap picture = grab();
    Pal::setBrightness(current);
    return picture;
}
