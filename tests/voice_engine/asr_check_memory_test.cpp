#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/voice_engine_core.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The real check helper behind a script that counts its runs, and a file of
// remembered sets of the test's own: each VoiceEngineCore made here is one
// start of the program.
struct CheckMemoryFixture : testing::Test {
    QTemporaryDir dir;
    QString program;
    QString count;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("counted-check"));
        count = dir.filePath(QStringLiteral("runs"));
        const QString real =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kAsrCheckProgramName);
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf x >> '%1'\nexec '%2' \"$@\"\n").arg(count, real).toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    std::unique_ptr<VoiceEngineCore> start()
    {
        return std::make_unique<VoiceEngineCore>(
            VoiceEngineCore::Options{program, dir.filePath(QStringLiteral("asr-check.json"))});
    }

    int checks() const
    {
        QFile runs(count);
        return runs.open(QIODevice::ReadOnly) ? int(runs.size()) : 0;
    }

    static QVariantMap load(VoiceEngineCore &core, const QString &folder, int threads = 1)
    {
        return callEngine(core, QStringLiteral("loadAsr"),
                          QVariantMap{{QStringLiteral("dir"), folder}, {QStringLiteral("threads"), threads}})
            .toMap();
    }
};

TEST_F(CheckMemoryFixture, ASetThatBuiltIsNotCheckedAgainOnTheNextStart)
{
    const QString folder = TinyModels::freshAsrFolder();
    {
        const auto first = start();
        ASSERT_EQ(load(*first, folder).value(QStringLiteral("ok")), true);
        EXPECT_EQ(checks(), 1);
        ASSERT_EQ(load(*first, folder).value(QStringLiteral("ok")), true);
        EXPECT_EQ(checks(), 1);
    }
    const auto second = start();
    ASSERT_EQ(load(*second, folder).value(QStringLiteral("ok")), true);
    EXPECT_EQ(checks(), 1);
    const QVariantMap heard = callEngine(*second, QStringLiteral("transcribe"),
                                         QVariantMap{{QStringLiteral("pcm"), pcmTone(16000, 1.0)}})
                                  .toMap();
    EXPECT_EQ(heard.value(QStringLiteral("text")), QStringLiteral("hi"));

    // A set the helper refused is asked about every time.
    const QString broken = TinyModels::freshAsrFolder();
    QFile vocabulary(broken + QStringLiteral("/tokenizer/vocab.json"));
    ASSERT_TRUE(vocabulary.open(QIODevice::WriteOnly | QIODevice::Truncate));
    vocabulary.write("{not json");
    vocabulary.close();
    EXPECT_EQ(load(*second, broken).value(QStringLiteral("ok")), false);
    EXPECT_EQ(load(*second, broken).value(QStringLiteral("ok")), false);
    EXPECT_EQ(checks(), 3);
}

// Sets the file's modification time.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST_F(CheckMemoryFixture, AChangedSetIsCheckedAgain)
{
    const struct {
        const char *what;
        std::function<void(const QString &folder)> change;
        int threads;
    } cases[] = {
        {"a byte of the encoder rewritten in place, its size and time kept",
         [](const QString &folder) {
             const QString path = folder + QStringLiteral("/encoder.int8.onnx");
             const QDateTime modified = QFileInfo(path).lastModified();
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const qint64 last = file.size() - 1;
             ASSERT_TRUE(file.seek(last));
             const char old = file.read(1).at(0);
             ASSERT_TRUE(file.seek(last));
             file.write(QByteArray(1, char(old ^ 0x01)));
             file.close();
             setModified(path, modified);
         },
         1},
        {"the vocabulary touched",
         [](const QString &folder) {
             const QString path = folder + QStringLiteral("/tokenizer/vocab.json");
             setModified(path, QFileInfo(path).lastModified().addSecs(5));
         },
         1},
        {"a file added to the set",
         [](const QString &folder) {
             QFile extra(folder + QStringLiteral("/tokenizer/merges.txt"));
             ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
         },
         1},
        {"another thread count", [](const QString &) {}, 2},
    };
    for (const auto &c : cases) {
        const QString folder = TinyModels::freshAsrFolder();
        const int before = checks();
        ASSERT_EQ(load(*start(), folder).value(QStringLiteral("ok")), true) << c.what;
        c.change(folder);
        load(*start(), folder, c.threads);
        EXPECT_EQ(checks(), before + 2) << c.what;
    }
}

} // namespace
