/*
 * Checks that the platform's light or dark preference is read from the desktop portal over D-Bus
 * and followed afterwards. A fake portal registers under the real service name on the session bus,
 * and the source made by createDefault() talks to it as it would to the real one. The source reads
 * once when created and starts following changes once the event loop runs, so where a test calls
 * processEvents() decides which path it exercises.
 */
#include "app/ui/theme/platform_appearance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Answers like the desktop portal: the value inside two variants.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // In these tests 1 stands for Dark and 2 for Light.
    uint scheme = 0;

public Q_SLOTS:
    // The slot is exported under its C++ name, so it has to match the D-Bus method name exactly,
    // capital letter included.
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        if (settingNamespace != kNamespace || key != kKey)
            return QDBusVariant(QVariant(QString()));
        // The outer variant is the method's return type and the inner one is its content, so a
        // reader has to unwrap twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

void sendSettingChanged(const QString &settingNamespace, const QString &key, uint scheme)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    // The signal carries the value in one variant, one layer less than the answer of Read().
    signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    QDBusConnection::sessionBus().send(signal);
}

class PortalAppearanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            GTEST_SKIP() << "no session bus";
        // Registering the name fails when another process owns it, so on a desktop with a running
        // portal these tests are skipped.
        if (!bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots) || !bus.registerService(kService))
            GTEST_SKIP() << "a desktop portal already runs";
        // Set only after both registrations succeed. TearDown() also runs after a skip and must
        // then leave the bus alone.
        registered = true;
    }

    void TearDown() override
    {
        if (!registered)
            return;
        QDBusConnection::sessionBus().unregisterService(kService);
        QDBusConnection::sessionBus().unregisterObject(kPath);
    }

    FakePortal portal;
    bool registered = false;
};

TEST_F(PortalAppearanceTest, ReadsAndFollowsColorScheme)
{
    portal.scheme = 1;
    std::unique_ptr<PlatformAppearance> source(PlatformAppearance::createDefault(nullptr, 0));
    EXPECT_EQ(source->brightness(), Brightness::Dark);
    QCoreApplication::processEvents(); // follows the changes from here on

    QSignalSpy spy(source.get(), &PlatformAppearance::brightnessChanged);
    sendSettingChanged(QStringLiteral("org.gnome.desktop.interface"), kKey, 2);
    // portal.scheme is still 1, so the Light result has to come from the value inside the signal
    // and not from another read.
    sendSettingChanged(kNamespace, kKey, 2);
    ASSERT_TRUE(spy.wait());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(source->brightness(), Brightness::Light);
}

// The change signal is followed once start-up is over; a change made before
// that is read from the portal then.
TEST_F(PortalAppearanceTest, AChangeBeforeFollowingIsNotMissed)
{
    portal.scheme = 1;
    std::unique_ptr<PlatformAppearance> source(PlatformAppearance::createDefault(nullptr, 0));
    EXPECT_EQ(source->brightness(), Brightness::Dark);

    QSignalSpy spy(source.get(), &PlatformAppearance::brightnessChanged);
    // No signal is sent for this change. The source can learn of it only by reading again while
    // spy.wait() runs the event loop.
    portal.scheme = 2;
    ASSERT_TRUE(spy.wait());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(source->brightness(), Brightness::Light);
}

} // namespace

#include "platform_appearance_test.moc"
