#pragma once

#include "app/sync/exchange/wire_json.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

// The line protocol of the test device children: JSON objects, one per line,
// on stdin and stdout.
namespace CommandLines {

// Writes one line to stdout at once.
inline void say(const WireJson::Json &line)
{
    const QByteArray bytes = WireJson::dump(line) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Hands every JSON object read from stdin to onCommand, as it arrives;
// quits app when stdin closes. Lines that are not objects are skipped.
inline void listen(QCoreApplication &app, std::function<void(WireJson::Json command)> onCommand)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, &app, [&app, input, buffer, onCommand] {
        char chunk[65536];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input->setEnabled(false);
            app.quit();
            return;
        }
        buffer->append(chunk, got);
        for (qsizetype end = buffer->indexOf('\n'); end >= 0; end = buffer->indexOf('\n')) {
            const QByteArray line = buffer->left(end);
            buffer->remove(0, end + 1);
            const WireJson::Json command = WireJson::Json::parse(line.cbegin(), line.cend(), nullptr, false);
            if (command.is_object())
                onCommand(command);
        }
    });
}

} // namespace CommandLines
