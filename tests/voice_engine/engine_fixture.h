#pragma once

#include "runner/voice_engine/voice_engine_core.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// Small model files made at test time by tiny_models.py (python3-onnx), once
// per test process, in a temporary folder removed at exit.
namespace TinyModels {

// The path of a model of `kind` ("tts", "tts-one-output", "tts-extra"), or
// of a fresh copy of the recognition folder for kind "asr" (each call gives
// a new folder, so a test may damage it). Fails the test when the script
// cannot run.
QString path(const QString &kind);

// A recognition folder the test may change.
QString freshAsrFolder();

} // namespace TinyModels

// Calls the engine and waits for its reply (on the worker thread).
QVariant callEngine(VoiceEngineCore &core, const QString &method, const QVariant &arguments = QVariantMap());

// Runs the one (disabled) test named `test` of this program in a process of
// its own, with `variables` added to the environment, and checks that the
// process ended normally with that test passed. For what only a fresh
// process shows, or what must not touch the process running the tests.
void expectPassesInOwnProcess(const QString &test, const QMap<QString, QString> &variables);

// The address space a process (this one by default) has mapped, in bytes;
// 0 when it cannot be read.
quint64 mappedBytes(const QString &process = QStringLiteral("self"));

// Little-endian bytes of 32-bit and 16-bit values, as the channel carries them.
QByteArray int32Bytes(const QList<qint32> &values);
QByteArray pcmTone(int sampleRate, double seconds, double frequency = 440.0);
