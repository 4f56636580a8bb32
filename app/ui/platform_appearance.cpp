#include "app/ui/platform_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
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

// Bus signals can only be connected by their slot's signature: Qt D-Bus has
// no function-pointer form for them. The slot takes the whole message, since
// a QDBusVariant parameter does not match the signal's variant argument.
class PortalAppearance final : public PlatformAppearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QObject *parent)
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
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
        QDBusMessage read =
            QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
        read << kAppearanceNamespace << kColorSchemeKey;
        const QDBusMessage reply = bus.call(read, QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            m_portalBrightness = brightnessFromScheme(reply.arguments().constFirst());
    }

    Brightness brightness() const override { return m_portalBrightness.value_or(m_paletteBrightness); }

private Q_SLOTS:
    // Arguments: namespace, key, value.
    void onSettingChanged(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 3 || arguments.at(0).toString() != kAppearanceNamespace
            || arguments.at(1).toString() != kColorSchemeKey)
            return;
        const Brightness before = brightness();
        m_portalBrightness = brightnessFromScheme(arguments.at(2));
        if (brightness() != before)
            Q_EMIT brightnessChanged();
    }

private:
    Brightness m_paletteBrightness;
    std::optional<Brightness> m_portalBrightness;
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

PlatformAppearance *PlatformAppearance::createDefault(QObject *parent)
{
    return new PortalAppearance(parent);
}

void PlatformAppearance::setInstanceForTesting(PlatformAppearance *source)
{
    g_testSource = source;
}

#include "platform_appearance.moc"
