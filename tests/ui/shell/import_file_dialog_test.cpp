#include "app/ui/shell/import_file_dialog.h"

#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ImportFileDialogTest, StartsInTheFirstCandidateThatIsAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    const QString home = dir.path();
    const QString file = dir.filePath(QStringLiteral("notes.md"));
    QFile(file).open(QIODevice::WriteOnly);

    EXPECT_EQ(importStartFolder({documents, home}), home) << "no documents folder yet";
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(importStartFolder({documents, home}), documents);
    EXPECT_EQ(importStartFolder({QString(), file, home}), home) << "blank names and files are skipped";
    EXPECT_EQ(importStartFolder({dir.filePath(QStringLiteral("gone"))}), QString());
}

TEST(ImportFileDialogTest, OpensInTheDocumentsFolderNotTheWorkingFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    std::unique_ptr<QFileDialog> dialog(createImportDialog(nullptr));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
    EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_GE(dialog->width(), 760);
}

} // namespace
