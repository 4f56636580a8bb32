/*
 * Checks the discovery rules that need no network: which broadcast addresses are used, how a
 * datagram is written and read, and how the device gets its shown name. Tables of inputs and
 * expected results drive the plain functions, while the name lookup runs against a temporary file
 * and a fake D-Bus service. In that last test the sources are taken away one after another, so
 * each step relies on the state left by those before it.
 */
#include "app/common/tr.h"
#include "app/sync/discovery/beacon_targets.h"
#include "app/sync/discovery/device_name.h"
#include "app/sync/discovery/discovery_datagram.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = DiscoveryDatagram::Received::Kind;

TEST(BeaconTargetsTest, SubnetBroadcastKeepsRealNetworksOnly)
{
    struct Case {
        QString address;
        std::optional<QString> broadcast;
    };
    const Case cases[] = {
        {u"192.168.1.23"_s, u"192.168.1.255"_s}, {u"10.0.5.7"_s, u"10.0.5.255"_s},
        {u"100.63.1.1"_s, u"100.63.1.255"_s},    {u"100.128.0.1"_s, u"100.128.0.255"_s},
        {u"169.254.3.4"_s, std::nullopt},        {u"198.18.0.1"_s, std::nullopt},
        {u"198.19.7.7"_s, std::nullopt},         {u"100.100.1.1"_s, std::nullopt},
        {u"100.64.0.1"_s, std::nullopt},         {u"fe80::1"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},              {u"a.b.3.4"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BeaconTargets::subnetBroadcast(c.address), c.broadcast) << c.address.toStdString();
}

TEST(BeaconTargetsTest, VirtualInterfacesAddNoTargetAndEachNetworkCountsOnce)
{
    // The addresses of the virtual interfaces would pass the address rule, so the interface names
    // must exclude them. On en0 the link-local address drops out; en1 is in the same 10.0.5
    // network as en0 and adds no second 10.0.5.255.
    const QList<BeaconTargets::Interface> interfaces = {
        {u"utun3"_s, {u"10.8.0.2"_s}},      {u"awdl0"_s, {u"10.9.0.2"_s}},    {u"docker0"_s, {u"172.17.0.1"_s}},
        {u"vboxnet1"_s, {u"192.168.56.1"_s}}, {u"tap0"_s, {u"10.10.0.1"_s}},   {u"veth12ab"_s, {u"10.11.0.1"_s}},
        {u"br-5f2c"_s, {u"172.18.0.1"_s}},  {u"virbr0"_s, {u"192.168.122.1"_s}}, {u"wg0"_s, {u"10.12.0.1"_s}},
        {u"zt7nnig26"_s, {u"10.13.0.1"_s}}, {u"en0"_s, {u"10.0.5.7"_s, u"169.254.3.4"_s}},
        {u"en1"_s, {u"10.0.5.9"_s}},        {u"eth0"_s, {u"192.168.1.23"_s}},
    };
    EXPECT_EQ(BeaconTargets::targetsOf(interfaces),
              (QStringList{u"255.255.255.255"_s, u"10.0.5.255"_s, u"192.168.1.255"_s}));
    // Without any interface the general broadcast address is still a target.
    EXPECT_EQ(BeaconTargets::targetsOf({}), QStringList{u"255.255.255.255"_s});
}

TEST(DiscoveryDatagramTest, ProbesAndPongsAreReadWithTheirDefaults)
{
    const QString sender = u"192.168.1.40"_s;
    const QString own = u"ownownownownown0"_s;
    EXPECT_EQ(DiscoveryDatagram::encode("pong", u"dev1"_s, u"Desk"_s, 47821),
              R"({"app":"tessaline","type":"pong","device":"dev1","name":"Desk","port":47821})");

    struct Case {
        const char *name;
        QByteArray datagram;
        std::optional<Kind> kind;
        Peer peer{};
    };
    // A missing or null field takes its default: the sender's address as device id, Tessaline as
    // name, 47821 as port. A number for the name or text for the port refuses the whole datagram
    // instead. The port 47900.9 is cut to 47900, not rounded to 47901, while 1e30 fits no port and
    // is refused.
    const Case cases[] = {
        {"a full pong", DiscoveryDatagram::encode("pong", u"dev1"_s, u"Desk"_s, 47900), Kind::Pong,
         Peer{u"dev1"_s, u"Desk"_s, sender, 47900}},
        {"a bare pong", R"({"app":"tessaline","type":"pong"})", Kind::Pong, Peer{sender, u"Tessaline"_s, sender, 47821}},
        {"nulls", R"({"app":"tessaline","type":"pong","device":null,"name":null,"port":null})", Kind::Pong,
         Peer{sender, u"Tessaline"_s, sender, 47821}},
        {"a fractional port", R"({"app":"tessaline","type":"pong","device":"d","port":47900.9})", Kind::Pong,
         Peer{u"d"_s, u"Tessaline"_s, sender, 47900}},
        {"a probe", DiscoveryDatagram::encode("probe", u"dev2"_s, u"Laptop"_s, 47821), Kind::Probe},
        {"another app", R"({"app":"notes","type":"pong","device":"d"})", std::nullopt},
        {"our own", DiscoveryDatagram::encode("pong", own, u"Me"_s, 47821), std::nullopt},
        {"an unknown type", R"({"app":"tessaline","type":"hello","device":"d"})", std::nullopt},
        {"a number for the name", R"({"app":"tessaline","type":"pong","device":"d","name":5})", std::nullopt},
        {"text for the port", R"({"app":"tessaline","type":"pong","device":"d","port":"80"})", std::nullopt},
        {"a port out of range", R"({"app":"tessaline","type":"pong","device":"d","port":1e30})", std::nullopt},
        {"not an object", R"(["tessaline"])", std::nullopt},
        {"not JSON", "\xff\xfe", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DiscoveryDatagram::Received> received = DiscoveryDatagram::decode(c.datagram, sender, own);
        // ASSERT, since the lines below read both optionals; when both are empty the case is done.
        ASSERT_EQ(received.has_value(), c.kind.has_value());
        if (!received)
            continue;
        EXPECT_EQ(received->kind, *c.kind);
        if (received->kind != Kind::Pong)
            continue;
        EXPECT_EQ(received->peer.device, c.peer.device);
        EXPECT_EQ(received->peer.name, c.peer.name);
        EXPECT_EQ(received->peer.host, c.peer.host);
        EXPECT_EQ(received->peer.port, c.peer.port);
    }
}

TEST(DeviceNameTest, HostNamesLoseTheirLocalSuffixOnce)
{
    const QString fallback = u"This computer"_s;
    // The two mixed names pin the order: .local is taken off before .home, so a.home.local becomes
    // a, while a.local.home loses .home and keeps .local, which is not tried again. Letter case is
    // ignored, and a name with nothing left gives the fallback.
    const std::pair<QString, QString> cases[] = {
        {u"MacBook.local"_s, u"MacBook"_s}, {u"Box.LAN"_s, u"Box"_s},       {u"a.home.local"_s, u"a"_s},
        {u"a.local.home"_s, u"a.local"_s},  {u" studio "_s, u"studio"_s},   {u".local"_s, fallback},
        {QString(), fallback},              {u"   "_s, fallback},
    };
    for (const auto &[host, name] : cases)
        EXPECT_EQ(DeviceName::cleanHost(host, fallback), name) << host.toStdString();
}

// Answers like systemd-hostnamed: its pretty name is a property of
// org.freedesktop.hostname1, read through org.freedesktop.DBus.Properties.
class FakeHostnamed : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname MEMBER prettyHostname)
public:
    // The property reads this field directly, so a test sets it and the next D-Bus read sees the
    // new value.
    QString prettyHostname;
};

// The fake service on the test's private session bus, standing in for the
// system bus; gone again at the end of the test.
class HostnamedOnBus {
public:
    static constexpr const char *service = "org.freedesktop.hostname1";
    static constexpr const char *path = "/org/freedesktop/hostname1";

    HostnamedOnBus()
        : m_bus(QDBusConnection::sessionBus())
    {
        // The object is exported before the service name is taken, so a caller that finds the name
        // finds the object too. A missing bus or a name already taken leaves m_registered false.
        m_registered = m_bus.isConnected() &&
                       m_bus.registerObject(QString::fromLatin1(path), &fake, QDBusConnection::ExportAllProperties) &&
                       m_bus.registerService(QString::fromLatin1(service));
    }
    ~HostnamedOnBus()
    {
        // The session bus connection is shared and outlives this object, so the fake is taken off
        // it here, before it is destroyed.
        m_bus.unregisterService(QString::fromLatin1(service));
        m_bus.unregisterObject(QString::fromLatin1(path));
    }
    Q_DISABLE_COPY_MOVE(HostnamedOnBus)

    bool registered() const { return m_registered; }
    const QDBusConnection &bus() const { return m_bus; }
    // Leaves the bus, so that calls find no one answering.
    void stop() { m_bus.unregisterService(QString::fromLatin1(service)); }

    FakeHostnamed fake;

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

TEST(DeviceNameTest, ThePrettyNameComesFirstThenHostnamedThenTheHostName)
{
    EXPECT_EQ(DeviceName::prettyHostnameOf(u"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's \\\"Desk\\\"\"\n"_s),
              u"Anna's \"Desk\""_s);
    EXPECT_EQ(DeviceName::prettyHostnameOf(u"PRETTY_HOSTNAME='Study PC'"_s), u"Study PC"_s);
    // An empty value counts as no name, the same as a missing line.
    EXPECT_EQ(DeviceName::prettyHostnameOf(u"PRETTY_HOSTNAME=\nCHASSIS=desktop"_s), std::nullopt);
    EXPECT_EQ(DeviceName::prettyHostnameOf(u"CHASSIS=desktop"_s), std::nullopt);

    HostnamedOnBus hostnamed;
    if (!hostnamed.registered())
        GTEST_SKIP() << "no private session bus to stand in for systemd-hostnamed";
    QTemporaryDir dir;
    const QString info = dir.filePath(u"machine-info"_s);
    // Opening with WriteOnly empties the file, so each call replaces the earlier text.
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    DeviceName::Sources sources{info, hostnamed.bus(), u"Box.lan"_s};
    write(info, "PRETTY_HOSTNAME=\"Living Room\"\n");
    // The service has a name too, so the first result shows that the file wins. The spaces and
    // newline must be gone when this name is used next.
    hostnamed.fake.prettyHostname = u"  Kitchen\n"_s;
    EXPECT_EQ(TestCoro::wait(DeviceName::detect(sources)), u"Living Room"_s);
    write(info, "CHASSIS=desktop\n");
    EXPECT_EQ(TestCoro::wait(DeviceName::detect(sources)), u"Kitchen"_s);
    hostnamed.fake.prettyHostname = u"  "_s; // no pretty name set
    EXPECT_EQ(TestCoro::wait(DeviceName::detect(sources)), u"Box"_s);
    // A usable name again, so falling back to the host name below can only be due to the stopped
    // service.
    hostnamed.fake.prettyHostname = u"Kitchen"_s;
    hostnamed.stop();
    EXPECT_EQ(TestCoro::wait(DeviceName::detect(sources)), u"Box"_s);
    sources.bus = QDBusConnection(u"not connected"_s); // no bus at all
    // Nothing is left of this host name once its suffix is gone, so the translated fallback is
    // used. The same sources give both texts below, so the language is looked up at each call.
    sources.hostName = u".local"_s;
    setEnglishShown(true);
    EXPECT_EQ(TestCoro::wait(DeviceName::detect(sources)), u"This computer"_s);
    setEnglishShown(false);
    EXPECT_EQ(TestCoro::wait(DeviceName::detect(sources)), u"这台电脑"_s);
}

#include "discovery_rules_test.moc"
