#include "app/ui/theme/platform_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <optional>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
// Start-up waits at most this long for a portal that is slow to answer.
constexpr int kPortalTimeoutMs = 300;

// The portal wraps values in one or more variants.
QVariant unwrapVariant(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// color-scheme: 1 prefers dark, 2 prefers light, anything else has no preference.
std::optional<Brightness> brightnessFromScheme(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrapVariant(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return Brightness::Dark;
    if (scheme == 2)
        return Brightness::Light;
    return std::nullopt;
}

Brightness paletteBrightness()
{
    if (!qGuiApp)
        return Brightness::Light;
    const QPalette palette = QGuiApplication::palette();
    const bool lightText =
        palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
    return lightText ? Brightness::Dark : Brightness::Light;
}

QDBusMessage readColorScheme()
{
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceNamespace << kColorSchemeKey;
    return read;
}

std::optional<Brightness> brightnessFromReply(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return brightnessFromScheme(reply.arguments().constFirst());
}

// Bus signals can only be connected by their slot's signature: Qt D-Bus has
// no function-pointer form for them. The slot takes the whole message, since
// a QDBusVariant parameter does not match the signal's variant argument.
class PortalAppearance final : public PlatformAppearance {
    Q_OBJECT
public:
    PortalAppearance(QObject *parent, int followDelayMs)
        : PlatformAppearance(parent)
        , m_paletteBrightness(paletteBrightness())
    {
        // Without a session bus there is no portal; asking for the bus would
        // launch a private one under X11 and slow every start.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Start-up goes on while the portal answers; the answer is read when
        // the brightness is first asked for. Subscribing to the change signal
        // waits for the bus, so it comes once start-up is over.
        m_pendingRead = bus.asyncCall(readColorScheme(), kPortalTimeoutMs);
        QTimer::singleShot(followDelayMs, this, &PortalAppearance::follow);
    }

    Brightness brightness() const override
    {
        settleRead();
        return m_portalBrightness.value_or(m_paletteBrightness);
    }

private Q_SLOTS:
    // Arguments: namespace, key, value.
    void onSettingChanged(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 3 || arguments.at(0).toString() != kAppearanceNamespace ||
            arguments.at(1).toString() != kColorSchemeKey)
            return;
        ++m_changes;
        setPortalBrightness(brightnessFromScheme(arguments.at(2)));
    }

private:
    // Takes the portal's first answer, waiting for it if it has not come.
    void settleRead() const
    {
        if (!m_pendingRead)
            return;
        m_pendingRead->waitForFinished();
        m_portalBrightness = brightnessFromReply(m_pendingRead->reply());
        m_pendingRead.reset();
    }

    // Follows the change signal, and reads the portal once more for a change
    // made before the subscription; a signal that comes first is newer than
    // that answer.
    void follow()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
        const int changesBefore = m_changes;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(readColorScheme(), kPortalTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, changesBefore] {
            watcher->deleteLater();
            if (m_changes == changesBefore && !watcher->isError())
                setPortalBrightness(brightnessFromReply(watcher->reply()));
        });
    }

    void setPortalBrightness(std::optional<Brightness> portal)
    {
        const Brightness before = brightness();
        m_portalBrightness = portal;
        if (brightness() != before)
            Q_EMIT brightnessChanged();
    }

    Brightness m_paletteBrightness;
    mutable std::optional<QDBusPendingCall> m_pendingRead;
    mutable std::optional<Brightness> m_portalBrightness;
    int m_changes = 0;
};

PlatformAppearance *g_testSource = nullptr;

} // namespace

PlatformAppearance &PlatformAppearance::instance()
{
    if (g_testSource)
        return *g_testSource;
    static PlatformAppearance *portal = createDefault();
    return *portal;
}

PlatformAppearance *PlatformAppearance::createDefault(QObject *parent, int followDelayMs)
{
    return new PortalAppearance(parent, followDelayMs);
}

void PlatformAppearance::setInstanceForTesting(PlatformAppearance *source)
{
    g_testSource = source;
}

#include "platform_appearance.moc"
