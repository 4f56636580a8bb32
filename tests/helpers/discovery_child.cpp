// One device of the LAN discovery tests, run inside a network namespace of
// its own:
//
//     discovery_child <device id> <name> <http port> answer
//         answers probes until stdin closes
//     discovery_child <device id> <name> <http port> probe
//         probes once and prints the devices found as one JSON line
//     discovery_child - - - spoof <datagram>...
//         prints each datagram it receives on UDP 47822 as a JSON line and
//         answers it with the given datagrams, until stdin closes
//
// Every mode prints {"event":"ready"} once its socket is open.

#include "app/sync/discovery/discovery.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QUdpSocket>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <unistd.h>

namespace {

void say(const nlohmann::json &line)
{
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Quits when the test closes stdin.
void quitWithStdin(QCoreApplication &app)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app, [&app, input] {
        char chunk[256];
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0) {
            input->setEnabled(false);
            app.quit();
        }
    });
}

QCoro::Task<> probeOnce(Discovery &discovery)
{
    co_await discovery.start();
    say({{"event", "ready"}});
    nlohmann::json found = nlohmann::json::array();
    for (const Peer &peer : co_await discovery.probe())
        found.push_back({{"device", peer.device.toStdString()},
                         {"name", peer.name.toStdString()},
                         {"host", peer.host.toStdString()},
                         {"port", peer.port}});
    say({{"peers", found}});
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: discovery_child <id> <name> <port> answer|probe|spoof [datagram...]\n");
        return 2;
    }
    const QString mode = args[4];
    if (mode == QStringLiteral("spoof")) {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::AnyIPv4, Discovery::defaultPort)) {
            std::fprintf(stderr, "cannot bind: %s\n", qPrintable(socket.errorString()));
            return 1;
        }
        const QStringList answers = args.mid(5);
        QObject::connect(&socket, &QUdpSocket::readyRead, &app, [&socket, answers] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                say({{"received", datagram.data().toStdString()}});
                for (const QString &answer : answers)
                    socket.writeDatagram(answer.toUtf8(), datagram.senderAddress(), Discovery::defaultPort);
            }
        });
        quitWithStdin(app);
        say({{"event", "ready"}});
        return app.exec();
    }
    Discovery discovery(args[1], args[2], args[3].toInt());
    if (mode == QStringLiteral("probe")) {
        probeOnce(discovery);
        return app.exec();
    }
    QCoro::waitFor(discovery.start());
    if (!discovery.isOpen())
        return 1;
    quitWithStdin(app);
    say({{"event", "ready"}});
    return app.exec();
}
