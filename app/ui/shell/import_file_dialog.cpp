/*
 * Finds a starting folder and runs an open dialog there: chooseImportFile passes a newly created
 * dialog to execFileDialog and returns its answer.
 */
#include "app/ui/shell/import_file_dialog.h"

#include "app/common/file_dialog.h"
#include "app/common/tr.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QString importStartFolder(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        // Qt gives an empty path when it cannot determine a standard location, so empty candidates
        // are passed over and the next one, here the home folder, is tried.
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    return QString();
}

QFileDialog *createImportDialog(QWidget *parent)
{
    const QString folder =
        importStartFolder({QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()});
    auto *dialog = new QFileDialog(parent, trPair(QStringLiteral("导入"), QStringLiteral("Import")), folder,
                                   QStringLiteral("Markdown / PDF (*.md *.markdown *.txt *.pdf)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    fitFileDialog(dialog);
    return dialog;
}

QString chooseImportFile(QWidget *parent)
{
    return execFileDialog(createImportDialog(parent));
}
