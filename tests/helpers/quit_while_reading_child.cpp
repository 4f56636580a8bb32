// Quits while it reads aloud: the child process of the quit trial
// (tests/voice/sink_playback_test.cpp).
//
//     quit_while_reading_child <quit delay ms>
//
// Reads three one-second chunks through the media library's players into the
// sound server, the engine stood in for by tones, and quits the event loop
// the given time after the first chunk was handed to its player; then leaves
// main() as the application does, with the speech service left alive as the
// process-wide one is. Exits 0; 2 when no read started, 3 when it never got
// to quit. The parent provides the sound server.

#include "app/voice/voice_service.h"
#include "channel/method_channel.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/voice/tone_wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const int quitDelayMs = QString::fromLocal8Bit(argv[1]).toInt();
    QTemporaryDir models;
    QTemporaryDir wavFolder(QDir::tempPath() + u"/tessaline-tts-XXXXXX"_s);
    if (!models.isValid() || !wavFolder.isValid())
        return 2;
    PhonemizerFixture::write(models.filePath(u"phonemizer"_s));
    ChannelMessenger messenger;
    const MethodChannel host(&messenger, u"tessaline/engine"_s, ChannelSide::Host);
    int synthCalls = 0;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        if (call.method != QLatin1String("synth")) {
            result.success(QVariantMap{{u"ok"_s, true}});
            return;
        }
        const QString path = wavFolder.filePath(u"chunk-%1.wav"_s.arg(++synthCalls));
        writeToneWav(path, 440 * synthCalls, 1000);
        result.success(QVariantMap{{u"ok"_s, true}, {u"wavPath"_s, path}, {u"durationSec"_s, 1.0}});
    });
    VoiceService::Parts parts;
    parts.messenger = &messenger;
    parts.resolvePaths = [&models] { return ModelPaths{models.path()}; };
    // Never deleted, as the process-wide service is not.
    auto *voice = new VoiceService(parts);

    bool quitting = false;
    QObject::connect(&voice->progress(), &ValueNotifierBase::changed, &app, [&] {
        const std::optional<SpeechProgress> &progress = voice->progress().value();
        if (quitting || !progress || progress->preparing)
            return;
        quitting = true;
        QTimer::singleShot(quitDelayMs, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(60000, &app, [] { std::exit(3); });
    QCoro::Task<> reading = voice->speak(u"hello world\napple hello\nworld apple"_s, u"note-1"_s);
    const int code = app.exec();
    std::fprintf(stderr, "quit_while_reading_child: left the event loop after %d chunks were asked for\n", synthCalls);
    return quitting ? code : 2;
}
