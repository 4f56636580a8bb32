#include "app/engine/models/model_paths.h"
#include "app/voice/voice_service.h"
#include "tests/support/coro_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// No models folder to be had is a problem of the folder, reported as such,
// not a status of packs that merely wait to be downloaded.
TEST(VoiceServiceStatus, AModelsFolderThatCannotBeHadIsReportedAsSuch)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A plain file where the base folder should be.
    const QString base = root.filePath(QStringLiteral("support"));
    QFile blocker(base);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VoiceService::Parts parts;
    parts.resolvePaths = [base] { return ModelPaths::resolveAmong({base}); };
    VoiceService voice(parts);

    const ModelStatus status = TestCoro::wait(voice.status());
    EXPECT_EQ(status.folderProblem, std::optional<QString>(QStringLiteral("没有可读写的模型目录")));
    EXPECT_FALSE(status.ttsReady || status.lexiconReady || status.asrReady);

    // Mended, the folder is found on the next read.
    ASSERT_TRUE(QFile::remove(base));
    const ModelStatus mended = TestCoro::wait(voice.status());
    EXPECT_EQ(mended.folderProblem, std::nullopt);
    EXPECT_EQ(mended, ModelStatus());
}

} // namespace
