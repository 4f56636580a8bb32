#include "app/common/app_error.h"
#include "app/engine/models/model_paths.h"
#include "app/engine/models/models_folder_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ModelPathsFixture : testing::Test {
    QTemporaryDir root;
    QString support = root.filePath(QStringLiteral("support"));
    QString documents = root.filePath(QStringLiteral("documents"));

    void put(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString resolved()
    {
        try {
            return ModelPaths::resolveAmong({support, documents}).modelsDir;
        } catch (const AppError &e) {
            return QStringLiteral("error: ") + e.message();
        }
    }
};

TEST_F(ModelPathsFixture, ChoosesTheFirstFolderHoldingAPackElseTheFirstUsable)
{
    // Nothing installed: the application-support folder is created and chosen.
    EXPECT_EQ(resolved(), support + QStringLiteral("/models"));
    EXPECT_TRUE(QFileInfo(support + QStringLiteral("/models")).isDir());

    // A documents folder holding only the language model beats an empty one.
    put(documents + QStringLiteral("/models/qwen35/model.gguf"));
    EXPECT_EQ(resolved(), documents + QStringLiteral("/models"));

    // When both hold packs, application support wins.
    put(support + QStringLiteral("/models/tts/model.onnx"));
    EXPECT_EQ(resolved(), support + QStringLiteral("/models"));
}

TEST_F(ModelPathsFixture, PassesOverFoldersThatCannotBeUsed)
{
    // A file where the folder should be can be neither created nor listed.
    put(support + QStringLiteral("/models"));
    EXPECT_EQ(resolved(), documents + QStringLiteral("/models"));

    // A folder named like a pack file does not count as holding a pack.
    QDir().mkpath(documents + QStringLiteral("/models/tolvin/conv_frontend.onnx"));
    put(root.filePath(QStringLiteral("third/models/tts/model.onnx")));
    EXPECT_EQ(ModelPaths::resolveAmong({support, documents, root.filePath(QStringLiteral("third"))}).modelsDir,
              root.filePath(QStringLiteral("third/models")));
}

TEST_F(ModelPathsFixture, FailsWhenNoFolderWillDo)
{
    put(support + QStringLiteral("/models"));
    put(documents + QStringLiteral("/models"));
    EXPECT_EQ(resolved(), QStringLiteral("error: 没有可读写的模型目录"));
    // A problem of the folder, which callers tell apart from a failed pack.
    EXPECT_THROW(ModelPaths::resolveAmong({support, documents}), ModelsFolderError);
}

TEST_F(ModelPathsFixture, StartsAtTheApplicationSupportFolder)
{
    EXPECT_EQ(ModelPaths::resolve().modelsDir,
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/models"));
}

TEST_F(ModelPathsFixture, ReportsWhatIsInstalled)
{
    const ModelPaths paths{root.filePath(QStringLiteral("models"))};
    EXPECT_EQ(paths.status(), ModelStatus{});

    put(paths.asrDir() + QStringLiteral("/conv_frontend.onnx"), QByteArray(10, 'a'));
    put(paths.asrDir() + QStringLiteral("/encoder.int8.onnx"), QByteArray(20, 'a'));
    put(paths.asrDir() + QStringLiteral("/decoder.int8.onnx"), QByteArray(30, 'a'));
    put(paths.asrDir() + QStringLiteral("/tokenizer/merges.txt"), QByteArray(4, 'a'));
    QFile::link(paths.asrDir() + QStringLiteral("/decoder.int8.onnx"), paths.asrDir() + QStringLiteral("/link.onnx"));
    QDir().mkpath(paths.ttsModel()); // a folder where the model file belongs
    put(paths.lexicon());

    // Without tokenizer/vocab.json recognition is not ready, but its files count.
    EXPECT_EQ(paths.status(), (ModelStatus{false, 64, false, 0, true}));

    put(paths.asrDir() + QStringLiteral("/tokenizer/vocab.json"), QByteArray(6, 'a'));
    QDir(paths.ttsModel()).removeRecursively();
    put(paths.ttsModel(), QByteArray(7, 'a'));
    EXPECT_EQ(paths.status(), (ModelStatus{true, 70, true, 7, true}));
}

} // namespace
