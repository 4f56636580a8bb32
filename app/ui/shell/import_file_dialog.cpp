#include "app/ui/shell/import_file_dialog.h"

#include "app/common/tr.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

namespace {

// Room for the folder list at the left and, beside it, for whole names,
// sizes, types ("Markdown document") and dates with their time.
constexpr QSize kDialogSize{940, 560};
constexpr int kPlacesWidth = 190;
constexpr int kColumnWidths[] = {300, 80, 150, 170};

} // namespace

QString importStartFolder(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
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
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(kDialogSize);
    // Qt's own dialog (where the platform offers none) would keep narrow
    // default widths that cut the places and the columns.
    if (auto *split = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        split->setSizes({kPlacesWidth, kDialogSize.width() - kPlacesWidth});
    if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
            files->header()->resizeSection(column, kColumnWidths[column]);
    }
    return dialog;
}

QString chooseImportFile(QWidget *parent)
{
    // The parent may go away while the dialog waits, taking the dialog along.
    QPointer<QFileDialog> dialog = createImportDialog(parent);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    return chosen && !files.isEmpty() ? files.first() : QString();
}
