/*
 * Runs discovery child programs in two joined network namespaces, so that probes and pongs cross a
 * link as real UDP datagrams. The fixture builds the namespaces, each test starts an answering or
 * spoofing child on side 1, and probeFrom() runs the prober on side 0 and returns what it reports.
 * A test must read the far child's ready line before it probes, or the probe could be sent too
 * early.
 */
#include "app/sync/discovery/discovery_datagram.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

namespace {

// A child that says nothing for this long is stuck.
constexpr int stuckMs = 30000;

// True only when the command starts, ends in time and exits with 0, so a missing ip program counts
// as a failure too.
bool run(const QStringList &arguments)
{
    QProcess ip;
    ip.start(u"ip"_s, arguments);
    return ip.waitForFinished(stuckMs) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

// Two network namespaces joined by a virtual Ethernet pair: 10.231.0.1/24
// in the first, 10.231.0.2/24 in the second. The links are not named
// "veth…": discovery skips such links on purpose.
class TwoNetworks {
public:
    TwoNetworks()
    {
        // The process id keeps two test runs apart. Link names may have at most 15 characters on
        // Linux: "tla" and a seven-digit id make 10.
        const QString tag = QString::number(::getpid());
        m_names = {u"tl_a_"_s + tag, u"tl_b_"_s + tag};
        const QString linkA = u"tla"_s + tag;
        const QString linkB = u"tlb"_s + tag;
        // Each end of the pair is created directly in its namespace, so neither has to be moved
        // there. The chain stops at the first command that fails.
        m_ready = run({u"netns"_s, u"add"_s, m_names[0]}) && run({u"netns"_s, u"add"_s, m_names[1]}) &&
                  run({u"link"_s, u"add"_s, linkA, u"netns"_s, m_names[0], u"type"_s, u"veth"_s, u"peer"_s,
                       u"name"_s, linkB, u"netns"_s, m_names[1]});
        // An address alone carries no traffic, so the link is also set up. A failed step ends the
        // loop and leaves m_ready false.
        for (int side = 0; m_ready && side < 2; ++side) {
            const QString link = side == 0 ? linkA : linkB;
            const QString address = side == 0 ? u"10.231.0.1/24"_s : u"10.231.0.2/24"_s;
            m_ready = run({u"-n"_s, m_names[side], u"addr"_s, u"add"_s, address, u"dev"_s, link}) &&
                      run({u"-n"_s, m_names[side], u"link"_s, u"set"_s, link, u"up"_s}) &&
                      run({u"-n"_s, m_names[side], u"link"_s, u"set"_s, u"lo"_s, u"up"_s});
        }
    }
    ~TwoNetworks()
    {
        // Both names are deleted even when setup stopped half way; a failure for a name that was
        // never added is ignored. The links go with their namespaces.
        for (const QString &name : m_names)
            run({u"netns"_s, u"del"_s, name});
    }

    bool ready() const { return m_ready; }
    const QString &name(int side) const { return m_names[side]; }

private:
    QStringList m_names;
    bool m_ready = false;
};

// A discovery_child inside a namespace; its JSON lines in order.
class Child {
public:
    Child(const QString &network, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, network, QStringLiteral(TESSALINE_DISCOVERY_CHILD)} +
                                     arguments);
    }
    ~Child()
    {
        // Closes the child's input and gives it five seconds to end before it is killed. Tests
        // hold their children as locals, so this runs before the fixture deletes the namespaces.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The next line, or null when the child ended or got stuck.
    Json next()
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning)
                return nullptr;
            QEventLoop loop;
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
            QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(stuckMs, &loop, &QEventLoop::quit);
            loop.exec();
            if (!m_process.canReadLine() && m_process.state() == QProcess::NotRunning &&
                m_process.bytesAvailable() == 0)
                return nullptr;
        }
        const QByteArray line = m_process.readLine();
        return Json::parse(line.cbegin(), line.cend(), nullptr, false);
    }

private:
    QProcess m_process;
};

} // namespace

class DiscoveryNetnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "network namespaces need root; discovery over real UDP is not tested here";
        networks = std::make_unique<TwoNetworks>();
        if (!networks->ready())
            GTEST_SKIP() << "network namespaces or virtual Ethernet pairs cannot be made here "
                            "(\"ip netns add\" or \"ip link add … type veth\" failed)";
    }

    Json probeFrom(int side)
    {
        Child prober(networks->name(side), {u"devA"_s, u"Desk"_s, u"47821"_s, u"probe"_s});
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns Json.
        EXPECT_EQ(prober.next(), (Json{{"event", "ready"}}));
        return prober.next();
    }

    std::unique_ptr<TwoNetworks> networks;
};

TEST_F(DiscoveryNetnsTest, AProbeFindsTheDeviceInTheOtherNetwork)
{
    // Its port 47900 differs from the prober's 47821, so the expected result shows that the port
    // comes from the answer.
    Child answerer(networks->name(1), {u"devB"_s, u"Laptop"_s, u"47900"_s, u"answer"_s});
    ASSERT_EQ(answerer.next(), (Json{{"event", "ready"}}));
    EXPECT_EQ(probeFrom(0), (Json{{"peers", {{{"device", "devB"}, {"name", "Laptop"}, {"host", "10.231.0.2"},
                                               {"port", 47900}}}}}));
}

TEST_F(DiscoveryNetnsTest, PongsOfAnotherAppOrOfTheProberItselfAreIgnored)
{
    // Complete apart from the app name, so that alone must rule it out.
    const QString foreign = uR"({"app":"notes","type":"pong","device":"devF","name":"F","port":1})"_s;
    // Carries the prober's own id devA, which is the reason to ignore it.
    const QString own = QString::fromUtf8(DiscoveryDatagram::encode("pong", u"devA"_s, u"Echo"_s, 47821));
    // Leaves out name and port, so the expected peer has the defaults Tessaline and 47821.
    const QString valid = uR"({"app":"tessaline","type":"pong","device":"devC"})"_s;
    Child spoofer(networks->name(1), {u"-"_s, u"-"_s, u"-"_s, u"spoof"_s, foreign, own, valid});
    ASSERT_EQ(spoofer.next(), (Json{{"event", "ready"}}));
    EXPECT_EQ(probeFrom(0), (Json{{"peers", {{{"device", "devC"}, {"name", "Tessaline"}, {"host", "10.231.0.2"},
                                               {"port", 47821}}}}}));
    // The probe as it went on the wire, keys in their order.
    EXPECT_EQ(spoofer.next(),
              (Json{{"received", R"({"app":"tessaline","type":"probe","device":"devA","name":"Desk","port":47821})"}}));
}
